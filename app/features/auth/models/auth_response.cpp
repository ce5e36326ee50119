/*
 * Turns the sign-in reply into a token and a user, or throws. The members are checked in the order
 * token, expiresAt, user, and the first one at fault decides the exception; nothing half-read is
 * returned.
 */
#include "features/auth/models/auth_response.h"

#include "core/errors.h"

#include <QDateTime>

#include <algorithm>

namespace qv {

namespace {

// `hasType` points to one of Json's own type tests, so the same check serves text and objects; a
// missing member, a null and a wrong type all throw. The reference returned points into `json` and
// must not outlive it.
const Json& requiredMember(const Json& json, std::string_view key, bool (Json::*hasType)() const noexcept,
                           const char* expected)
{
    const Json* value = jsonMember(json, key);
    if (!value || !(value->*hasType)())
        throw TypeError(QStringLiteral("Expected %1 under \"%2\"")
                            .arg(QLatin1String(expected), QLatin1String(key.data(), qsizetype(key.size()))));
    return *value;
}

} // namespace

AuthResponse::AuthResponse(QString token, User user)
    : m_token(std::move(token))
    , m_user(std::move(user))
{
}

AuthResponse AuthResponse::fromJson(const Json& json)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("Expected a sign-in reply object"));
    QString token = jsonString(requiredMember(json, "token", &Json::is_string, "text"));
    // The token goes into a request header: a control character there (CR, LF) would add headers.
    const bool printable = std::all_of(token.cbegin(), token.cend(),
                                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
    if (!printable)
        throw FormatError(QStringLiteral("Invalid token in the sign-in reply"));
    const QString expiresAt = jsonString(requiredMember(json, "expiresAt", &Json::is_string, "text"));
    if (!QDateTime::fromString(expiresAt, Qt::ISODateWithMs).isValid())
        throw FormatError(QStringLiteral("Invalid date-time under \"expiresAt\""));
    // User::fromJson() checks the members inside and throws on its own.
    User user = User::fromJson(requiredMember(json, "user", &Json::is_object, "an object"));
    return AuthResponse(std::move(token), std::move(user));
}

} // namespace qv
