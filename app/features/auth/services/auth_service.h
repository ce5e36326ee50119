#pragma once

#include "core/providers/providers.h"
#include "features/auth/models/auth_response.h"
#include "features/auth/models/user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

class HttpClient;

// The client of the three session endpoints. Stateless apart from the HTTP client it uses.
// Request failures are RequestErrors; a reply of the wrong shape is a type or format error.
class AuthService {
public:
    explicit AuthService(HttpClient& client);

    // `email` comes trimmed; the password is sent as typed.
    QCoro::Task<AuthResponse> login(QString email, QString password);
    // Confirms a stored token with the service.
    QCoro::Task<User> getCurrentUser(QString token);
    QCoro::Task<void> logout(QString token);
    // Opens the connection to the service ahead of the first request (see HttpClient::preconnect).
    void preconnect();

private:
    HttpClient& m_client;
};

extern const Provider<std::shared_ptr<AuthService>> authServiceProvider;

} // namespace qv
