#pragma once

#include "core/async.h"
#include "core/providers/providers.h"
#include "features/auth/models/auth_state.h"
#include "features/auth/models/user.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

class AuthService;
class TokenStorage;

// The session: restore at start-up, sign-in, sign-out and the invalidation of a rejected token,
// one at a time. The only writer of the process-wide session values.
class AuthNotifier : public StateNotifier<AuthState>, public std::enable_shared_from_this<AuthNotifier> {
public:
    // Sets `onAuthTokenInvalid` to this notifier's invalidation.
    explicit AuthNotifier(Ref& ref);
    // Clears `onAuthTokenInvalid` and `activeAuthToken`.
    ~AuthNotifier() override;

    // Each does nothing while another session operation runs, and never fails.
    QCoro::Task<void> initialize();
    // Starts reading the stored token now (the keychain may take a while to answer), for the
    // restore at start-up: its first read of the token takes this result, unless the token was
    // stored or deleted in between.
    void readTokenAhead();
    // Opens the connection to the service now, for the restore at start-up's first request; the
    // restore then opens none of its own.
    void connectAhead();
    QCoro::Task<void> login(QString email, QString password, bool autoLogin, bool remember);
    QCoro::Task<void> logout();
    // The signed-in user's record changed on the service (a name saved in the settings): the state
    // follows when `user` is the signed-in user; otherwise nothing happens.
    void updateUser(const User& user);

private:
    static QCoro::Task<void> invalidateVia(QPointer<AuthNotifier> notifier, QString token);
    QCoro::Task<void> invalidateToken(QString token);
    QCoro::Task<bool> restore();
    QCoro::Task<void> recoverRememberedLogin();
    QCoro::Task<void> remember(User user, QString token);
    QCoro::Task<void> clearInvalidSession();
    void dispose();
    // The stored token: the read started ahead when there is one, else a read of its own.
    QCoro::Task<std::optional<QString>> readToken();
    // Store or delete the token; a read started ahead no longer tells it.
    QCoro::Task<void> storeToken(QString token);
    QCoro::Task<void> deleteStoredToken();

    std::shared_ptr<TokenStorage> m_tokenStorage;
    std::shared_ptr<AuthService> m_authService;
    SharedTask<std::optional<QString>> m_tokenAhead;
    bool m_connectedAhead = false;
    bool m_busy = false;
    // The token was dropped (invalidation or a sign-out under way) since the last confirmed start or sign-in.
    bool m_sessionDropped = false;
    bool m_disposed = false;
};

extern const NotifierProvider<AuthNotifier> authProvider;

} // namespace qv
