#pragma once

#include "core/json.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace qv::demo {

// One account of the demo service and what the service keeps for it.
struct DemoAccount {
    QString email;
    QString password;
    // The user record as the service sends it: id, email, nickName, firstName, lastName.
    Json user;
    Json keyboardSettings;
    bool aiConsent = false;
    QString courseId;
    int dailyDictationGoal = 40;
    // The next entry of the task list that "next task" hands out.
    int nextTask = 0;
    // Operation ids of card and dictation results already saved, so that a resend is recognised.
    QSet<QString> savedOperations;
    // Today's figures of the dashboard, counted from the results received (a resend counts once).
    int newCardsToday = 0;
    int reviewCardsToday = 0;
    int dictationToday = 0;
    qint64 learningSecondsToday = 0;
};

// The accounts and their sessions. Tokens are random; they live as long as the process, or, with a
// session file, across restarts of the service (so that the app's stored session still holds).
class DemoAccounts {
public:
    // From the list of accounts.json; a FormatError for an entry that lacks a field.
    explicit DemoAccounts(const Json& accounts);

    // Case-insensitive, after trimming; nullptr when unknown.
    DemoAccount* find(const QString& email);
    // A new account (registration) with a fresh id; its e-mail is stored in lower case.
    DemoAccount* add(const QString& email, const QString& password, const QString& nickName,
                     const QString& firstName, const QString& lastName);
    const DemoAccount& first() const { return *m_accounts.front(); }

    // A new session token for the account.
    QString signIn(DemoAccount* account);
    // The account of a session token; nullptr when the token is unknown or ended.
    DemoAccount* session(const QString& token) const;
    void signOut(const QString& token);
    // Keeps the sessions in `path` (owner-only), loading those of known accounts now.
    void useSessionFile(const QString& path);

    // Random lower-case hexadecimal text of `bytes` bytes (ids, tokens).
    static QString randomHex(int bytes);

private:
    std::vector<std::unique_ptr<DemoAccount>> m_accounts;
    void saveSessions() const;

    QHash<QString, DemoAccount*> m_sessions;
    QString m_sessionFile;
};

} // namespace qv::demo
