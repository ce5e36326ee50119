#include "features/listening/services/playlist_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/storage/offline_store.h"

#include <QUrl>

namespace qv {

namespace {

const QString normalPath = QStringLiteral("/api/v1/library/playlist");
const QString smartPath = QStringLiteral("/api/v1/library/playlist/smart");
const QString orderPath = QStringLiteral("/api/v1/library/playlist/order");
const QString removePath = QStringLiteral("/api/v1/library/playlist/remove");

const Json& replyObject(const HttpResponse& response)
{
    const Json* body = response.jsonObject();
    if (!body)
        throw FormatError(QStringLiteral("playlist reply is not an object"));
    return *body;
}

void requireSuccess(const HttpResponse& response)
{
    const Json* success = jsonMember(replyObject(response), "success");
    if (!success || *success != true)
        throw StateError(QStringLiteral("playlist change not successful"));
}

} // namespace

QCoro::Task<Playlist> PlaylistService::load(bool smart)
{
    const HttpResponse response = co_await ApiClient::dio().get(smart ? smartPath : normalPath);
    Playlist playlist = playlistFromReply(replyObject(response), smart);
    co_return playlist;
}

QCoro::Task<void> PlaylistService::order(QString course, QList<PlaylistItem> items)
{
    const Json body = {{"course", toStd(course)}, {"ids", playlistIds(items)}};
    const HttpResponse response = co_await ApiClient::dio().post(orderPath, body);
    requireSuccess(response);
}

QCoro::Task<void> PlaylistService::remove(QString course, PlaylistItem item)
{
    const Json* id = jsonMember(item, "_id");
    const Json body = {{"course", toStd(course)}, {"id", id ? *id : Json()}};
    const HttpResponse response = co_await ApiClient::dio().post(removePath, body);
    requireSuccess(response);
}

QCoro::Task<Json> PlaylistService::original(QString moduleElement)
{
    // One path segment; names that would climb the path are refused.
    if (moduleElement.isEmpty() || moduleElement == QLatin1String(".") || moduleElement == QLatin1String(".."))
        throw StateError(QStringLiteral("original text without a valid unit"));
    const QString path = QStringLiteral("/api/v1/library/playlist/original/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(moduleElement));
    const HttpResponse response = co_await ApiClient::dio().get(path);
    Json reply = replyObject(response);
    co_return reply;
}

std::optional<Playlist> PlaylistService::cachedPlaylist(const OfflineStore& store, bool smart)
{
    std::optional<Json> cache = store.read(store.listFor(smart));
    if (!cache)
        cache = store.read(store.list());
    if (!cache)
        return std::nullopt;
    Playlist playlist = playlistFromCache(*cache);
    playlist.items = downloadedOnly(store, playlist.course, playlist.items);
    return playlist;
}

QList<PlaylistItem> PlaylistService::downloadedOnly(const OfflineStore& store, const QString& course,
                                                    const QList<PlaylistItem>& items)
{
    QList<PlaylistItem> kept;
    for (const PlaylistItem& item : items) {
        if (store.downloaded(course, item))
            kept.append(item);
    }
    return kept;
}

} // namespace qv
