/*
 * Moves avatar pictures both ways. A picked file is read into memory under a size limit and posted
 * through the shared client, which yields the new address; a shown picture is fetched from its
 * address by a separate, short-lived client. Failures of the checks made here surface as
 * StateError.
 */
#include "features/profile/services/avatar_service.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"

#include <QFile>

#include <memory>

namespace qv {

const QString AvatarService::tooLargeText = QStringLiteral("请选择不超过5 MB的图片");
const QString AvatarService::uploadFailedText = QStringLiteral("头像更新失败");

namespace {

const QString kUploadPath = QStringLiteral("/api/v1/settings/avatar");

} // namespace

QByteArray AvatarService::readPicture(const QString& path)
{
    QFile file(path);
    // Turns down a large file before any of it is read. A missing file reports size 0, so it
    // passes here and fails at open() with the file's own error.
    if (file.size() > maxBytes)
        throw StateError(tooLargeText);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(file.errorString());
    // At most one byte more than allowed: enough to tell a file that grew meanwhile.
    QByteArray bytes = file.read(maxBytes + 1);
    // A failed read can return fewer bytes or none, which alone looks like a short file; the error
    // state tells them apart.
    if (file.error() != QFileDevice::NoError)
        throw StateError(file.errorString());
    if (bytes.size() > maxBytes)
        throw StateError(tooLargeText);
    return bytes;
}

QCoro::Task<QString> AvatarService::upload(QByteArray bytes)
{
    QList<MultipartField> fields;
    fields.append(MultipartField{"avatar", std::move(bytes), QStringLiteral("avatar"), "application/octet-stream"});
    RequestOptions options;
    options.sendTimeout = std::chrono::seconds(60);
    options.receiveTimeout = std::chrono::seconds(90);
    const HttpResponse response = co_await ApiClient::dio().postMultipart(kUploadPath, fields, options);
    const Json* body = response.jsonObject();
    const std::optional<QString> url = body ? jsonOptionalString(*body, "avatar") : std::nullopt;
    // An empty address counts as a failed upload, just like a missing one or a reply that is no
    // JSON object.
    if (!url || url->isEmpty())
        throw StateError(uploadFailedText);
    QString result = *url;
    co_return result;
}

bool AvatarService::isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

QCoro::Task<QByteArray> AvatarService::fetch(QString url)
{
    // Strict parsing makes a malformed address invalid instead of repairing it, so the check below
    // refuses it.
    const QUrl address(url, QUrl::StrictMode);
    if (!isFetchable(address))
        throw StateError(QStringLiteral("avatar address refused"));
    // No hooks: the session token stays with the service's own requests.
    HttpClient::Settings settings;
    settings.connectTimeout = config().network.connectTimeout;
    settings.receiveTimeout = config().network.receiveTimeout;
    settings.defaultHeaders = {};
    // Held by the coroutine itself, so the client outlives the awaited request and is destroyed
    // when the fetch ends.
    auto client = std::make_unique<HttpClient>(settings);
    const HttpResponse response = co_await client->get(address.toString(QUrl::FullyEncoded));
    QByteArray body = response.body;
    co_return body;
}

} // namespace qv
