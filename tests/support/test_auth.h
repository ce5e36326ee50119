#pragma once

#include "core/session.h"
#include "features/auth/providers/auth_provider.h"

namespace qv::test {

// A session notifier that a test signs in directly, without the service, or puts into any state.
class TestAuth : public AuthNotifier {
public:
    using AuthNotifier::AuthNotifier;
    void signIn(const QString& token)
    {
        set(AuthState::authenticated(User(QStringLiteral("u1"), QStringLiteral("u1@example.com"), QStringLiteral("u1"))),
            token, QStringLiteral("u1"));
    }
    // Puts the real notifier into any state.
    void set(AuthState state, const QString& token = {}, const QString& userId = {})
    {
        setActiveAuthToken(token);
        setActiveUserId(userId);
        setState(std::move(state));
    }
};

} // namespace qv::test
