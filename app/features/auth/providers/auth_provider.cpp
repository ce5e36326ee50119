/*
 * Moves the session between its states: initialize() confirms a stored token with the service,
 * login() trades e-mail and password for one, logout() and invalidateToken() end the session.
 * These coroutines share m_busy, which keeps a second one from starting while the first is
 * suspended, and the active token, which a rejected request can empty at any co_await. So a flow
 * compares the active token with its own before it announces a signed-in user. Without a
 * connection, restore() signs in from the offline identity and the stored token.
 */
#include "features/auth/providers/auth_provider.h"

#include "core/errors.h"
#include "core/network/network_failure.h"
#include "core/network/request_error.h"
#include "core/session.h"
#include "core/storage/remembered_login.h"
#include "core/storage/study_keyboard_settings.h"
#include "core/storage/token_storage.h"
#include "features/auth/services/auth_service.h"
#include "features/auth/services/offline_identity.h"

#include <QDebug>

#include <utility>

namespace qv {

const NotifierProvider<AuthNotifier> authProvider{[](Ref& ref) { return std::make_shared<AuthNotifier>(ref); }};

namespace {

const QString& noConnectionText()
{
    static const QString text = QStringLiteral("无法连接服务器，请稍后重试。");
    return text;
}

enum class Failure { unauthorized, network, request, other };

// Network failures are tested first, so one that is also a RequestError still counts as network.
// Of the others, a 401 means the token was rejected.
Failure classify(const std::exception_ptr& error)
{
    if (isNetworkFailure(error))
        return Failure::network;
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        return e.status() == 401 ? Failure::unauthorized : Failure::request;
    } catch (...) {
        return Failure::other;
    }
}

// The sign-in page shows the reply's "message" when there is one.
QString signInFailureText(const std::exception_ptr& error)
{
    // Without a readable message a RequestError gets the connection text; any other exception gets
    // the general one.
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        if (e.response()) {
            if (const Json* body = e.response()->jsonObject()) {
                if (auto message = jsonOptionalString(*body, "message"))
                    return *message;
            }
        }
        return noConnectionText();
    } catch (...) {
        return QStringLiteral("登录失败，请重试。");
    }
}

void note(const char* what, const std::exception_ptr& error)
{
    qDebug().noquote() << "qv: session:" << what << "failed:" << describeError(error);
}

void clearSessionValues()
{
    setActiveAuthToken(QString());
    setActiveUserId(QString());
}

} // namespace

AuthNotifier::AuthNotifier(Ref& ref)
    : StateNotifier<AuthState>(AuthState::initial())
    , m_tokenStorage(ref.read(tokenStorageProvider))
    , m_authService(ref.read(authServiceProvider))
{
    // Both callbacks below may be called after the notifier is gone, so they hold a guarded
    // pointer instead of `this`.
    QPointer<AuthNotifier> self(this);
    setOnAuthTokenInvalid([self](QString token) { return invalidateVia(self, std::move(token)); });
    ref.onDispose([self] {
        if (self)
            self->dispose();
    });
}

AuthNotifier::~AuthNotifier()
{
    dispose();
}

void AuthNotifier::dispose()
{
    // Reached from the provider and again from the destructor; a second run would wipe a handler
    // and a token set in the meantime.
    if (m_disposed)
        return;
    m_disposed = true;
    setOnAuthTokenInvalid({});
    setActiveAuthToken(QString());
}

// The parameters are taken by value, so they live in the coroutine's own frame and do not depend
// on the caller once it is suspended.
QCoro::Task<void> AuthNotifier::invalidateVia(QPointer<AuthNotifier> notifier, QString token)
{
    if (!notifier)
        co_return;
    co_await notifier->invalidateToken(std::move(token));
}

// Starts the storage read before initialize() needs it; readToken() then awaits this read instead
// of starting its own. While one is kept, a further call does nothing.
void AuthNotifier::readTokenAhead()
{
    if (!m_tokenAhead.isValid())
        m_tokenAhead = SharedTask<std::optional<QString>>(m_tokenStorage->getToken());
}

void AuthNotifier::connectAhead()
{
    m_authService->preconnect();
    // Makes the next initialize() skip its own preconnect, once.
    m_connectedAhead = true;
}

QCoro::Task<std::optional<QString>> AuthNotifier::readToken()
{
    if (m_tokenAhead.isValid()) {
        // Taken out before the wait, so the early read serves one caller; a later one, such as
        // restore() after a failed start, asks the storage anew.
        const SharedTask<std::optional<QString>> ahead = std::exchange(m_tokenAhead, {});
        co_return co_await ahead.get();
    }
    co_return co_await m_tokenStorage->getToken();
}

QCoro::Task<void> AuthNotifier::storeToken(QString token)
{
    // A read begun before this write could still hand out the old token.
    m_tokenAhead = {};
    co_await m_tokenStorage->saveToken(std::move(token));
}

QCoro::Task<void> AuthNotifier::deleteStoredToken()
{
    m_tokenAhead = {};
    co_await m_tokenStorage->deleteToken();
}

QCoro::Task<void> AuthNotifier::initialize()
{
    if (m_busy || state().status() == AuthStatus::authenticated)
        co_return;
    // Held in the coroutine frame, this keeps the notifier alive across each co_await. Unlike
    // shared_from_this(), it gives null instead of throwing when no shared_ptr owns the object.
    const auto keepAlive = weak_from_this().lock();
    m_busy = true;
    setState(AuthState::loading());

    bool tokenActive = false;
    std::exception_ptr failure;
    // The TLS handshake with the service goes on while the keychain is read.
    if (!std::exchange(m_connectedAhead, false))
        m_authService->preconnect();
    try {
        const std::optional<QString> stored = co_await readToken();
        if (!stored || stored->isEmpty()) {
            // Set before the recovery, which leaves the state alone when no automatic sign-in is
            // remembered.
            setState(AuthState::unauthenticated());
            co_await recoverRememberedLogin();
            m_busy = false;
            co_return;
        }
        const QString token = *stored;
        const User user = co_await m_authService->getCurrentUser(token);
        // Active only now that the service has accepted it; a failure before this point has no
        // session values to clear.
        setActiveAuthToken(token);
        tokenActive = true;
        co_await remember(user, token);
        co_await StudyKeyboardSettings::prepare(user.id(), token);
        StudyKeyboardSettings::refreshInBackground();
        // While m_busy is set, invalidateToken() just empties the active token and leaves the rest
        // to this check.
        if (activeAuthToken() != token) {
            // Rejected while starting: never end signed in without a token.
            co_await clearInvalidSession();
        } else {
            m_sessionDropped = false;
            setState(AuthState::authenticated(user));
        }
    } catch (...) {
        // A catch block may not contain co_await, so the exception is kept and handled below.
        failure = std::current_exception();
    }

    if (failure) {
        note("start-up", failure);
        // The stored token stays: the next start may still confirm it.
        if (tokenActive)
            clearSessionValues();
        switch (classify(failure)) {
        case Failure::unauthorized:
            // The rejected session is removed first; a remembered login then gets its try, and
            // without one the expiry message stays.
            co_await clearInvalidSession();
            co_await recoverRememberedLogin();
            break;
        // The offline identity is tried for a network failure alone; a service that answered with
        // an error leads to the connection error state.
        case Failure::network:
            if (!co_await restore())
                setState(AuthState::connectionError(noConnectionText()));
            break;
        case Failure::request:
            setState(AuthState::connectionError(noConnectionText()));
            break;
        case Failure::other:
            setState(AuthState::connectionError(QStringLiteral("初始化失败，请重试。")));
            break;
        }
    }
    m_busy = false;
}

QCoro::Task<bool> AuthNotifier::restore()
{
    bool sessionSet = false;
    try {
        const std::optional<QString> entry = co_await OfflineIdentity::read();
        const std::optional<QString> stored = co_await readToken();
        // Must yield no user when no token is stored, since `*stored` is read below without a
        // further check.
        const std::optional<User> user = OfflineIdentity::usableUser(entry, stored, OfflineIdentity::nowMs());
        if (!user)
            co_return false;
        const QString token = *stored;
        setActiveUserId(user->id());
        setActiveAuthToken(token);
        sessionSet = true;
        co_await StudyKeyboardSettings::prepare(user->id(), token);
        if (activeAuthToken() != token)
            co_await clearInvalidSession();
        else
            setState(AuthState::authenticated(*user));
        // True also after a rejection: the state is already set, and the caller must not replace
        // it with a connection error.
        co_return true;
    } catch (...) {
        note("offline start", std::current_exception());
    }
    if (sessionSet)
        clearSessionValues();
    co_return false;
}

QCoro::Task<void> AuthNotifier::recoverRememberedLogin()
{
    try {
        const std::optional<RememberedLogin> remembered = co_await RememberedLogin::read();
        if (!remembered || !remembered->autoLogin())
            co_return;
        // Handed straight to the sign-in, which takes it again before anything else can run.
        m_busy = false;
        // The task runs at once up to its first suspension, and by then login() has set m_busy
        // again. Both flags are true, so the login is saved again as remembered and automatic.
        co_await login(remembered->email(), remembered->password(), true, true);
    } catch (...) {
        note("automatic sign-in", std::current_exception());
    }
}

QCoro::Task<void> AuthNotifier::login(QString email, QString password, bool autoLogin, bool remember)
{
    if (m_busy || state().status() == AuthStatus::authenticated)
        co_return;
    const auto keepAlive = weak_from_this().lock();
    m_busy = true;
    setState(AuthState::loading());

    // The trimmed address is both sent and saved; the password goes as typed.
    const QString trimmedEmail = email.trimmed();
    bool tokenStored = false;
    bool identityTouched = false;
    std::exception_ptr failure;
    try {
        const AuthResponse response = co_await m_authService->login(trimmedEmail, password);
        const QString token = response.token();
        const User user = response.user();
        co_await storeToken(token);
        tokenStored = true;
        setActiveAuthToken(token);
        // Set before the write, because a write that fails halfway may still have left something
        // to remove.
        identityTouched = true;
        // `this->` is needed: the bool parameter `remember` hides the method of that name.
        co_await this->remember(user, token);
        co_await StudyKeyboardSettings::prepare(user.id(), token);
        StudyKeyboardSettings::refreshInBackground();
        m_sessionDropped = false;
        // Comes after the service accepted the password, so a wrong one is not remembered, and
        // before the token check, so a rejection during this wait is noticed too.
        co_await RememberedLogin::save(trimmedEmail, password, autoLogin, remember);
        if (activeAuthToken() != token) {
            // Rejected while signing in: never end signed in without a token.
            co_await clearInvalidSession();
        } else {
            setState(AuthState::authenticated(user));
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        note("sign-in", failure);
        // When the service refused the sign-in, nothing was stored and there is nothing to undo.
        if (tokenStored) {
            // Leave nothing of the failed sign-in behind.
            clearSessionValues();
            if (identityTouched) {
                try {
                    co_await OfflineIdentity::remove();
                } catch (...) {
                    note("removing the offline identity", std::current_exception());
                }
            }
            // Has its own try, so the token is removed even if removing the identity failed.
            try {
                co_await deleteStoredToken();
            } catch (...) {
                note("removing the stored token", std::current_exception());
            }
        }
        setState(AuthState::unauthenticated(signInFailureText(failure)));
    }
    m_busy = false;
}

QCoro::Task<void> AuthNotifier::logout()
{
    if (m_busy || state().status() != AuthStatus::authenticated || !state().user())
        co_return;
    const auto keepAlive = weak_from_this().lock();
    m_busy = true;
    const QString token = activeAuthToken();
    // A copy, since setState() replaces the state that holds the user, and a failed sign-out needs
    // it to go back.
    const User user = *state().user();
    setState(AuthState::loading(user));

    std::exception_ptr failure;
    try {
        // The token is empty when it was rejected earlier; the service then has nothing to end and
        // only the local part runs.
        if (!token.isEmpty()) {
            std::exception_ptr serviceFailure;
            try {
                co_await m_authService->logout(token);
            } catch (...) {
                serviceFailure = std::current_exception();
            }
            // A rejected token or no connection still signs out here.
            if (serviceFailure) {
                const Failure kind = classify(serviceFailure);
                // Other failures, such as a status of 500, go to the outer catch while the session
                // is still whole, so the user stays signed in with a message.
                if (kind != Failure::unauthorized && kind != Failure::network)
                    std::rethrow_exception(serviceFailure);
            }
        }
        // Done before the session is dropped: if it fails, the sign-out can still be taken back.
        co_await RememberedLogin::disableAuto();
        setActiveAuthToken(QString());
        // From here there is no way back; a later failure ends in clearInvalidSession() instead of
        // a return to the signed-in state.
        m_sessionDropped = true;
        setActiveUserId(QString());
        co_await OfflineIdentity::remove();
        co_await deleteStoredToken();
        setState(AuthState::unauthenticated());
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        note("sign-out", failure);
        // Also true when invalidateToken() ran while the service was being asked, and then the old
        // token can't be brought back.
        if (m_sessionDropped)
            co_await clearInvalidSession();
        else
            setState(AuthState::authenticated(user, QStringLiteral("退出登录失败，请重试。")));
    }
    m_busy = false;
}

QCoro::Task<void> AuthNotifier::invalidateToken(QString token)
{
    // A late rejection of an earlier token must not end the session that has since replaced it.
    if (token.isEmpty() || token != activeAuthToken())
        co_return;
    setActiveAuthToken(QString());
    m_sessionDropped = true;
    // The token is emptied before this test on purpose: the running flow finds it gone and
    // finishes the session itself.
    if (m_busy)
        co_return;
    const auto keepAlive = weak_from_this().lock();
    m_busy = true;
    co_await clearInvalidSession();
    m_busy = false;
}

QCoro::Task<void> AuthNotifier::remember(User user, QString token)
{
    // Set before the first suspension, so the user id is active even while the identity is being
    // written.
    setActiveUserId(user.id());
    co_await OfflineIdentity::write(std::move(user), std::move(token));
}

// Ends the session in memory before the first co_await, so nothing that runs during the removals
// finds it active. A failed removal changes just the message; the state becomes unauthenticated
// either way. m_busy is left to the callers.
QCoro::Task<void> AuthNotifier::clearInvalidSession()
{
    setActiveAuthToken(QString());
    m_sessionDropped = true;
    setActiveUserId(QString());
    bool cleaned = true;
    try {
        co_await OfflineIdentity::remove();
        co_await deleteStoredToken();
    } catch (...) {
        note("clearing the rejected session", std::current_exception());
        cleaned = false;
    }
    setState(AuthState::unauthenticated(cleaned ? QStringLiteral("登录已失效，请重新登录。")
                                                : QStringLiteral("登录已失效，本地凭据清理失败，请重新登录。")));
}

void AuthNotifier::updateUser(const User& user)
{
    const AuthState& now = state();
    // Takes new details of the signed-in user alone: another id, for example from a reply that
    // arrives after a change of account, is ignored, and an equal user causes no state change.
    if (now.status() != AuthStatus::authenticated || !now.user() || now.user()->id() != user.id() || *now.user() == user)
        return;
    setState(AuthState::authenticated(user, now.message()));
}

} // namespace qv
