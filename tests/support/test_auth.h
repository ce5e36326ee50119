#pragma once

#include "core/session.h"
#include "features/auth/providers/auth_provider.h"

namespace qv::test {

// A session notifier that a test signs in directly, without the service.
class TestAuth : public AuthNotifier {
public:
    using AuthNotifier::AuthNotifier;
    void signIn(const QString& token)
    {
        setActiveAuthToken(token);
        setActiveUserId(QStringLiteral("u1"));
        setState(AuthState::authenticated(User(QStringLiteral("u1"), QStringLiteral("u1@example.com"), QStringLiteral("u1"))));
    }
};

} // namespace qv::test
