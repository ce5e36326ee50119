/*
 * Reads and changes the user's AI consent over HTTP. Both calls take the same path: check the
 * token, send a request bound to it, check the token again after the wait, and accept only a reply
 * that confirmsVersion recognises. Anything else throws, so an unclear reply is not mistaken for a
 * refusal.
 */
#include "core/network/ai_consent.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"

#include <memory>

namespace qv {

// Sent with each choice and compared with each reply, so a reply that names a different version is
// not accepted.
const QString AiConsent::version = QStringLiteral("dashscope-deepseek-v1");

namespace {

const QString kConsentPath = QStringLiteral("/api/v1/settings/ai-consent");

RequestOptions consentOptions(const QString& token)
{
    RequestOptions options;
    options.expectedAiToken = token;
    options.followRedirects = false;
    return options;
}

// The reply confirms this consent version; `accepted` is then its truth value.
bool confirmsVersion(const HttpResponse& response, const Json** accepted)
{
    const Json* body = response.jsonObject();
    // A missing or non-string member gives an empty optional, which equals no string, so it fails
    // here as well.
    if (!body || jsonOptionalString(*body, "status") != QStringLiteral("success")
        || jsonOptionalString(*body, "version") != AiConsent::version)
        return false;
    *accepted = jsonMember(*body, "accepted");
    // The pointer handed out leads into the response, which must outlive its use.
    return *accepted && (*accepted)->is_boolean();
}

} // namespace

void AiConsent::checkToken(const QString& token)
{
    if (ApiClient::dio().settings().baseUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw StateError(QStringLiteral("请通过安全的 HTTPS 连接使用 AI。"));
    if (!isActiveAuthToken(token))
        throw StateError(QStringLiteral("登录状态已变化，请重新打开页面。"));
}

// The token is taken by value, so the coroutine still has its own copy after being suspended.
QCoro::Task<bool> AiConsent::status(QString token)
{
    checkToken(token);
    const RequestOptions options = consentOptions(token);
    const HttpResponse response = co_await ApiClient::dio().get(kConsentPath, options);
    // The session may have changed during the wait, and the answer would then belong to another
    // login.
    checkToken(token);
    const Json* accepted = nullptr;
    if (!confirmsVersion(response, &accepted))
        throw StateError(QStringLiteral("无法确认 AI 授权状态。"));
    co_return accepted->get<bool>();
}

QCoro::Task<void> AiConsent::set(QString token, bool accepted)
{
    checkToken(token);
    std::optional<Json> body = Json::object();
    (*body)["version"] = toStd(version);
    (*body)["accepted"] = accepted;
    const RequestOptions options = consentOptions(token);
    const HttpResponse response = co_await ApiClient::dio().post(kConsentPath, body, options);
    checkToken(token);
    const Json* confirmed = nullptr;
    // A well-formed reply that states the opposite choice counts as a failure too.
    if (!confirmsVersion(response, &confirmed) || confirmed->get<bool>() != accepted)
        throw StateError(QStringLiteral("无法确认 AI 授权变更。"));
}

} // namespace qv
