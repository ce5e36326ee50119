/*
 * Loads and saves the settings map, handles the account deletion requests and turns failures into
 * text for the page. load() and save() check the shape of the reply and throw a FormatError with a
 * short code, which loadFailureText() passes through unchanged. The deletion calls instead return
 * the reply's JSON unchecked, leaving its meaning to the caller. The calls share the service's
 * client and keep no state of their own.
 */
#include "features/profile/services/settings_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"
#include "core/storage/study_keyboard_settings.h"

#include <nlohmann/json.hpp>

namespace qv {

namespace {

const QString kSettingsPath = QStringLiteral("/api/v1/settings");
const QString kDeletionPath = QStringLiteral("/api/v1/settings/account-deletion");

// The texts aren't always the enumerator names: connectTimeout gives "connectionTimeout" and
// cancelled gives "cancel". With no default case, compilers that check switches over enums can
// point out a newly added kind; until it is handled it reads "unknown".
QString kindName(RequestErrorKind kind)
{
    switch (kind) {
    case RequestErrorKind::connectTimeout:
        return QStringLiteral("connectionTimeout");
    case RequestErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case RequestErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case RequestErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case RequestErrorKind::cancelled:
        return QStringLiteral("cancel");
    case RequestErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case RequestErrorKind::other:
        break;
    }
    return QStringLiteral("unknown");
}

// Used by both deletion requests: a redirect is not followed, so the password in the POST body
// isn't carried on to another address.
RequestOptions deletionOptions()
{
    RequestOptions options;
    options.followRedirects = false;
    return options;
}

} // namespace

QCoro::Task<SettingsSnapshot> SettingsService::load()
{
    const HttpResponse response = co_await ApiClient::dio().get(kSettingsPath);
    const Json* body = response.jsonObject();
    if (!body)
        throw FormatError(QStringLiteral("response-not-map"));
    // Both parts are required, and the first one that is missing or of the wrong type decides the
    // error code. An empty "referred" list is valid.
    const Json* settings = jsonMember(*body, "settings");
    if (!settings || !settings->is_object())
        throw FormatError(QStringLiteral("settings-not-map"));
    const Json* referred = jsonMember(*body, "referred");
    if (!referred || !referred->is_array())
        throw FormatError(QStringLiteral("referred-not-list"));
    // The pointers refer into `response`, which ends with this coroutine, so the snapshot takes
    // copies.
    SettingsSnapshot snapshot;
    snapshot.settings = *settings;
    snapshot.referred = *referred;
    co_return snapshot;
}

// More lenient than load(): a reply without a usable settings map gives no address instead of an
// error. A failed request still throws.
QCoro::Task<std::optional<QString>> SettingsService::avatarUrl()
{
    const HttpResponse response = co_await ApiClient::dio().get(kSettingsPath);
    const Json* body = response.jsonObject();
    const Json* settings = body ? jsonMember(*body, "settings") : nullptr;
    std::optional<QString> url = settings ? jsonOptionalString(*settings, "avatar") : std::nullopt;
    co_return url;
}

QCoro::Task<Json> SettingsService::save(Json change, QString token)
{
    const std::optional<Json> body = std::move(change);
    const HttpResponse response = co_await ApiClient::dio().post(kSettingsPath, body);
    const Json* reply = response.jsonObject();
    const Json* settings = reply ? jsonMember(*reply, "settings") : nullptr;
    // Runs once the reply has arrived, with the token the caller passed in before the request
    // rather than one looked up after the wait.
    if (settings)
        StudyKeyboardSettings::update(*settings, token);
    if (!settings || !settings->is_object())
        throw FormatError(QStringLiteral("settings-not-map"));
    Json result = *settings;
    co_return result;
}

// Rethrows the stored exception to sort it by type, so `error` must not be null. A 404 reply of
// kind badResponse reads "HTTP 404; badResponse"; a connect timeout without a response reads "HTTP
// none; connectionTimeout".
QString SettingsService::loadFailureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        const std::optional<int> status = e.response() ? std::optional<int>(e.response()->status) : std::nullopt;
        return QStringLiteral("HTTP %1; %2")
            .arg(status ? QString::number(*status) : QStringLiteral("none"), kindName(e.kind()));
    } catch (const FormatError& e) {
        return e.text();
    } catch (const StateError&) {
        return QStringLiteral("StateError");
    } catch (const TypeError&) {
        // JSON library exceptions share this text, so a value of an unexpected type reads the same
        // whichever layer noticed it.
        return QStringLiteral("TypeError");
    } catch (const nlohmann::json::exception&) {
        return QStringLiteral("TypeError");
    } catch (...) {
    }
    return QStringLiteral("Exception");
}

// Gives the "message" of an error reply's JSON object. Other exceptions, and request errors
// without a response or without such an object, give nothing, so the caller needs a text of its
// own to fall back on. `error` must not be null.
std::optional<QString> SettingsService::serviceMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        if (e.response()) {
            if (const Json* body = e.response()->jsonObject())
                return jsonOptionalString(*body, "message");
        }
    } catch (...) {
    }
    return std::nullopt;
}

bool SettingsService::serviceUsesHttps()
{
    // Looks at the base address the shared client is using now; the comparison ignores case, so
    // "HTTPS" counts too.
    return ApiClient::dio().settings().baseUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QCoro::Task<std::optional<Json>> SettingsService::deletionState()
{
    const RequestOptions options = deletionOptions();
    const HttpResponse response = co_await ApiClient::dio().get(kDeletionPath, options);
    std::optional<Json> json = response.json;
    co_return json;
}

QCoro::Task<std::optional<Json>> SettingsService::requestDeletion(QString password, int processingDays)
{
    // The address is checked here too, so that the password never goes out in clear.
    if (!serviceUsesHttps())
        throw StateError(QStringLiteral("请通过安全的 HTTPS 连接提交注销申请。"));
    std::optional<Json> body = Json::object();
    (*body)["password"] = toStd(password);
    (*body)["confirm"] = true;
    (*body)["processingDays"] = processingDays;
    // Must come after the body is built, since this empties the string the body is filled from.
    // The body still holds the password and is moved into the request.
    password.fill(QChar(u'\0'));
    password.clear();
    const RequestOptions options = deletionOptions();
    const HttpResponse response = co_await ApiClient::dio().post(kDeletionPath, std::move(body), options);
    std::optional<Json> json = response.json;
    co_return json;
}

} // namespace qv
