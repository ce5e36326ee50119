/*
 * Fills the session state through named factories: a plain status, or one with a user or a
 * message.
 */
#include "features/auth/models/auth_state.h"

namespace qv {

AuthState::AuthState(AuthStatus status, std::optional<User> user, std::optional<QString> message)
    : m_status(status)
    , m_user(std::move(user))
    , m_message(std::move(message))
{
}

const AuthState& AuthState::initial()
{
    // Built on the first call and then shared, so callers may hold the reference until the program
    // ends.
    static const AuthState state(AuthStatus::initial);
    return state;
}

const AuthState& AuthState::loading()
{
    static const AuthState state(AuthStatus::loading);
    return state;
}

const AuthState& AuthState::unauthenticated()
{
    static const AuthState state(AuthStatus::unauthenticated);
    return state;
}

// Keeps the user while a sign-out runs, unlike the plain loading state.
AuthState AuthState::loading(User user)
{
    return AuthState(AuthStatus::loading, std::move(user));
}

// The message can tell of something that failed while the user stays signed in, such as a
// sign-out.
AuthState AuthState::authenticated(User user, std::optional<QString> message)
{
    return AuthState(AuthStatus::authenticated, std::move(user), std::move(message));
}

AuthState AuthState::unauthenticated(QString message)
{
    return AuthState(AuthStatus::unauthenticated, std::nullopt, std::move(message));
}

AuthState AuthState::connectionError(QString message)
{
    return AuthState(AuthStatus::connectionError, std::nullopt, std::move(message));
}

} // namespace qv
