#pragma once

#include "core/json.h"
#include "features/auth/models/user.h"

#include <QString>

namespace qv {

// The sign-in reply: the session token and the user.
class AuthResponse {
public:
    AuthResponse(QString token, User user);

    // Requires text "token", text "expiresAt" that parses as an ISO 8601 date-time (a FormatError
    // otherwise; the value is not kept) and a "user" object; a wrong type is a TypeError.
    static AuthResponse fromJson(const Json& json);

    const QString& token() const { return m_token; }
    const User& user() const { return m_user; }

private:
    QString m_token;
    User m_user;
};

} // namespace qv
