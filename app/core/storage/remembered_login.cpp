/*
 * Keeps one sign-in record as JSON text under a fixed key of the platform's secure store. Saving
 * builds the JSON and writes it; reading fetches the text and passes it to the parser, which
 * accepts a record only when both e-mail and password are strings. Turning automatic sign-in off
 * is a read followed by a save, so the credentials pass through unchanged.
 */
#include "core/storage/remembered_login.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/platform/platform.h"

#include <QDebug>

namespace qv {

std::optional<RememberedLogin> RememberedLogin::fromStored(const QString& text)
{
    const auto json = tryParseJson(text.toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    const Json* email = jsonMember(*json, "email");
    const Json* password = jsonMember(*json, "password");
    if (!email || !email->is_string() || !password || !password->is_string())
        return std::nullopt;
    // The automatic choice counts only as a real boolean true. A missing "auto", or one stored as
    // 1 or "true", gives false, while the e-mail and password are still accepted.
    const Json* autoLogin = jsonMember(*json, "auto");
    return RememberedLogin(jsonString(*email), jsonString(*password),
                           autoLogin && autoLogin->is_boolean() && autoLogin->get<bool>());
}

RememberedLogin::RememberedLogin(QString email, QString password, bool autoLogin)
    : m_email(std::move(email))
    , m_password(std::move(password))
    , m_autoLogin(autoLogin)
{
}

QString RememberedLogin::key()
{
    // Records are found by this exact text, so changing it leaves those already saved unread and
    // undeleted.
    return QStringLiteral("quillavern_remembered_login_v1");
}

bool RememberedLogin::supported()
{
    return Platform::hasSecureStore();
}

QCoro::Task<std::optional<RememberedLogin>> RememberedLogin::read()
{
    if (!supported())
        co_return std::nullopt;
    std::optional<QString> text;
    try {
        text = co_await Platform::secureStore().read(key());
    } catch (...) {
        // A store failure is logged and then looks like an absent record to the caller.
        qDebug().noquote() << "qv: reading the remembered sign-in failed:" << describeError(std::current_exception());
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    co_return fromStored(*text);
}

QCoro::Task<void> RememberedLogin::save(QString email, QString password, bool autoLogin, bool remember)
{
    if (!supported())
        co_return;
    if (!remember) {
        co_await clear();
        co_return;
    }
    Json record = Json::object();
    record["email"] = toStd(email);
    record["password"] = toStd(password);
    record["auto"] = autoLogin;
    co_await Platform::secureStore().write(key(), QString::fromUtf8(dumpJson(record)));
}

QCoro::Task<void> RememberedLogin::clear()
{
    if (!supported())
        co_return;
    co_await Platform::secureStore().remove(key());
}

QCoro::Task<void> RememberedLogin::disableAuto()
{
    const auto record = co_await read();
    if (!record || !record->autoLogin())
        co_return;
    // The last argument must stay true: with false, save would delete the record instead of
    // rewriting it.
    co_await save(record->email(), record->password(), false, true);
}

} // namespace qv
