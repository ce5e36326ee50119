#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace qv {

// The process-wide values through which everything follows the session. Only the session
// notifier writes them; work that can outlive a session compares its noted token with
// `activeAuthToken()` after every wait.

// The signed-in session's token; empty when nobody is signed in.
QString activeAuthToken();
void setActiveAuthToken(const QString& token);
// True when `token` is not empty and is the session token.
bool isActiveAuthToken(const QString& token);

// The signed-in user's id; empty when nobody is signed in. The per-user stores compare it.
QString activeUserId();
void setActiveUserId(const QString& userId);

// Ends the session for a given token (set by the session notifier).
using TokenInvalidHandler = std::function<QCoro::Task<void>(QString token)>;
const TokenInvalidHandler& onAuthTokenInvalid();
void setOnAuthTokenInvalid(TokenInvalidHandler handler);

} // namespace qv
