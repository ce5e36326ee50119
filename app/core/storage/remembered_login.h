#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The remembered sign-in (e-mail, password and the automatic sign-in choice) in the secure store.
class RememberedLogin {
public:
    RememberedLogin(QString email, QString password, bool autoLogin);

    static QString key();

    // True wherever a secure store is available.
    static bool supported();

    // The record of a stored text; nothing when it is damaged. Never fails.
    static std::optional<RememberedLogin> fromStored(const QString& text);
    // The stored record; nothing when unsupported, absent or damaged. Never fails.
    static QCoro::Task<std::optional<RememberedLogin>> read();
    // With `remember` writes the record, without it deletes any. Store failures reach the caller.
    static QCoro::Task<void> save(QString email, QString password, bool autoLogin, bool remember);
    static QCoro::Task<void> clear();
    // Turns automatic sign-in off and keeps e-mail and password.
    static QCoro::Task<void> disableAuto();

    const QString& email() const { return m_email; }
    const QString& password() const { return m_password; }
    // Sign in automatically at start-up when no valid session exists.
    bool autoLogin() const { return m_autoLogin; }

private:
    QString m_email;
    QString m_password;
    bool m_autoLogin;
};

} // namespace qv
