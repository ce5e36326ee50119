/*
 * Holds the demo accounts and their sessions in memory and, once a session file is set, mirrors
 * the sessions to it as JSON. signIn and signOut change the table and rewrite the whole file;
 * useSessionFile reads it back by looking up each stored e-mail, so the accounts must exist by
 * then. Sessions hold plain pointers to accounts, which stay valid because every account is its
 * own heap object and none is removed.
 */
#include "demo_accounts.h"

#include <QFile>
#include <QSaveFile>

#include "core/errors.h"

#include <QRandomGenerator>

namespace qv::demo {

DemoAccounts::DemoAccounts(const Json& accounts)
{
    for (const Json& entry : accounts) {
        try {
            auto account = std::make_unique<DemoAccount>();
            account->user = entry.at("user");
            // Normalised just as find does it, since find compares exactly; the user record keeps
            // its own spelling.
            account->email = fromStd(account->user.at("email").get<std::string>()).trimmed().toLower();
            account->password = fromStd(entry.at("password").get<std::string>());
            account->keyboardSettings = entry.at("keyboardSettings");
            account->aiConsent = entry.value("aiConsent", false);
            account->courseId = fromStd(entry.at("courseId").get<std::string>());
            account->dailyDictationGoal = entry.value("dailyDictationGoal", 10);
            m_accounts.push_back(std::move(account));
        } catch (const nlohmann::json::exception& e) {
            // A missing field and one of the wrong type both end here, and no partly filled object
            // survives.
            throw FormatError(QStringLiteral("accounts.json: %1").arg(QString::fromUtf8(e.what())));
        }
    }
}

DemoAccount* DemoAccounts::find(const QString& email)
{
    const QString wanted = email.trimmed().toLower();
    for (const auto& account : m_accounts) {
        if (account->email == wanted)
            return account.get();
    }
    return nullptr;
}

DemoAccount* DemoAccounts::add(const QString& email, const QString& password, const QString& nickName,
                               const QString& firstName, const QString& lastName)
{
    auto account = std::make_unique<DemoAccount>();
    account->email = email.trimmed().toLower();
    account->password = password;
    account->user = Json::object();
    // 12 bytes give 24 hexadecimal digits.
    account->user["id"] = toStd(randomHex(12));
    account->user["email"] = toStd(account->email);
    account->user["nickName"] = toStd(nickName);
    account->user["firstName"] = toStd(firstName);
    account->user["lastName"] = toStd(lastName);
    // A new learner starts with the first account's settings and course.
    const DemoAccount& model = first();
    // Needs at least one loaded account. AI consent is not copied and stays false.
    account->keyboardSettings = model.keyboardSettings;
    account->courseId = model.courseId;
    m_accounts.push_back(std::move(account));
    return m_accounts.back().get();
}

QString DemoAccounts::signIn(DemoAccount* account)
{
    // Each call adds a token, so one account can have several sessions at once.
    const QString token = randomHex(32);
    m_sessions.insert(token, account);
    saveSessions();
    return token;
}

DemoAccount* DemoAccounts::session(const QString& token) const
{
    return m_sessions.value(token, nullptr);
}

void DemoAccounts::signOut(const QString& token)
{
    m_sessions.remove(token);
    saveSessions();
}

void DemoAccounts::useSessionFile(const QString& path)
{
    // Set before reading, so that later saves work even if the file does not exist yet.
    m_sessionFile = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto stored = tryParseJson(file.readAll());
    if (!stored || !stored->is_object())
        return;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        if (!it.value().is_string())
            continue;
        // Sessions of unknown e-mails are skipped and vanish from the file at the next save.
        if (DemoAccount* account = find(jsonString(it.value())))
            m_sessions.insert(fromStd(it.key()), account);
    }
}

void DemoAccounts::saveSessions() const
{
    if (m_sessionFile.isEmpty())
        return;
    Json sessions = Json::object();
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        sessions[toStd(it.key())] = toStd(it.value()->email);
    // QSaveFile replaces the old file only on commit, so an interrupted write leaves the earlier
    // sessions intact. The permissions are narrowed before any token is written.
    QSaveFile file(m_sessionFile);
    if (file.open(QIODevice::WriteOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(dumpJson(sessions));
        file.commit();
    }
}

QString DemoAccounts::randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Fills every byte, which the uninitialised array relies on; bounded(256) yields 0 to 255.
    for (char& byte : raw)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

} // namespace qv::demo
