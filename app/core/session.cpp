/*
 * Holds the session token, user id and invalid-token handler in plain variables with no lock, so
 * they belong to one thread.
 */
#include "core/session.h"

namespace qv {

namespace {
QString g_token;
QString g_userId;
TokenInvalidHandler& handler()
{
    static TokenInvalidHandler h;
    return h;
}
} // namespace

QString activeAuthToken()
{
    return g_token;
}

void setActiveAuthToken(const QString& token)
{
    g_token = token;
}

bool isActiveAuthToken(const QString& token)
{
    // Without the first test an empty token would match the signed-out state.
    return !token.isEmpty() && token == g_token;
}

QString activeUserId()
{
    return g_userId;
}

void setActiveUserId(const QString& userId)
{
    g_userId = userId;
}

const TokenInvalidHandler& onAuthTokenInvalid()
{
    return handler();
}

void setOnAuthTokenInvalid(TokenInvalidHandler h)
{
    handler() = std::move(h);
}

} // namespace qv
