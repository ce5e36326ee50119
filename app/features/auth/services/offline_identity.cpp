#include "features/auth/services/offline_identity.h"

#include "core/config.h"
#include "core/platform/platform.h"

#include <QDateTime>

#include <chrono>

namespace qv {

QString OfflineIdentity::key()
{
    return QStringLiteral("offline_identity");
}

Json OfflineIdentity::record(const User& user, const QString& token, qint64 nowMs)
{
    const qint64 lifetimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(config().offlineIdentity.lifetime).count();
    Json json = Json::object();
    json["user"] = user.toJson();
    json["token"] = toStd(token);
    json["until"] = nowMs + lifetimeMs;
    return json;
}

std::optional<User> OfflineIdentity::usableUser(const std::optional<QString>& entry,
                                                const std::optional<QString>& storedToken, qint64 nowMs)
{
    if (!entry || !storedToken || storedToken->isEmpty())
        return std::nullopt;
    const auto json = tryParseJson(entry->toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    if (jsonOptionalString(*json, "token") != *storedToken)
        return std::nullopt;
    const Json* until = jsonMember(*json, "until");
    if (!until || !until->is_number_integer() || !(nowMs < until->get<qint64>()))
        return std::nullopt;
    const Json* user = jsonMember(*json, "user");
    if (!user || !user->is_object())
        return std::nullopt;
    try {
        return User::fromJson(*user);
    } catch (...) {
        return std::nullopt;
    }
}

qint64 OfflineIdentity::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<std::optional<QString>> OfflineIdentity::read()
{
    co_return co_await Platform::secureStore().read(key());
}

QCoro::Task<void> OfflineIdentity::write(User user, QString token)
{
    const Json json = record(user, token, nowMs());
    co_await Platform::secureStore().write(key(), QString::fromUtf8(dumpJson(json)));
}

QCoro::Task<void> OfflineIdentity::remove()
{
    co_await Platform::secureStore().remove(key());
}

} // namespace qv
