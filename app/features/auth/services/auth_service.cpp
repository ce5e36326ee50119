#include "features/auth/services/auth_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"

namespace qv {

const Provider<std::shared_ptr<AuthService>> authServiceProvider{
    [](Ref&) { return std::make_shared<AuthService>(ApiClient::dio()); }};

namespace {

// Public, so that the request hook neither replaces this header nor ties the request to the
// session: a 401 here is the notifier's to handle, not the error hook's.
RequestOptions withOwnToken(const QString& token)
{
    RequestOptions options;
    options.publicRequest = true;
    options.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()});
    return options;
}

const Json& replyObject(const HttpResponse& response)
{
    const Json* body = response.jsonObject();
    if (!body)
        throw TypeError(QStringLiteral("Expected a JSON object reply"));
    return *body;
}

} // namespace

AuthService::AuthService(HttpClient& client)
    : m_client(client)
{
}

QCoro::Task<AuthResponse> AuthService::login(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = toStd(email);
    body["password"] = toStd(password);
    RequestOptions options;
    options.publicRequest = true;
    const HttpResponse response = co_await m_client.post(QStringLiteral("/api/v1/auth/login"), std::move(body), options);
    co_return AuthResponse::fromJson(replyObject(response));
}

void AuthService::preconnect()
{
    m_client.preconnect();
}

QCoro::Task<User> AuthService::getCurrentUser(QString token)
{
    const HttpResponse response = co_await m_client.get(QStringLiteral("/api/v1/auth/me"), withOwnToken(token));
    const Json* user = jsonMember(replyObject(response), "user");
    if (!user)
        throw TypeError(QStringLiteral("Expected \"user\" in the reply"));
    co_return User::fromJson(*user);
}

QCoro::Task<void> AuthService::logout(QString token)
{
    co_await m_client.post(QStringLiteral("/api/v1/auth/logout"), std::nullopt, withOwnToken(token));
}

} // namespace qv
