#pragma once

#include "features/auth/models/auth_status.h"
#include "features/auth/models/user.h"

#include <QString>

#include <optional>

namespace qv {

// The session state. Immutable: the session notifier replaces it whole.
class AuthState {
public:
    // The initial state (for containers that need a default).
    AuthState()
        : AuthState(AuthStatus::initial)
    {
    }
    explicit AuthState(AuthStatus status, std::optional<User> user = std::nullopt,
                       std::optional<QString> message = std::nullopt);

    // The shared plain states.
    static const AuthState& initial();
    static const AuthState& loading();
    static const AuthState& unauthenticated();

    static AuthState loading(User user);
    static AuthState authenticated(User user, std::optional<QString> message = std::nullopt);
    static AuthState unauthenticated(QString message);
    static AuthState connectionError(QString message);

    AuthStatus status() const { return m_status; }
    const std::optional<User>& user() const { return m_user; }
    const std::optional<QString>& message() const { return m_message; }

    bool operator==(const AuthState&) const = default;

private:
    AuthStatus m_status;
    std::optional<User> m_user;
    std::optional<QString> m_message;
};

} // namespace qv
