/*
 * Reads, writes and deletes the session token as plain text under one key of the secure store,
 * with each method forwarding directly to it.
 */
#include "core/storage/token_storage.h"

#include "core/platform/platform.h"

namespace qv {

const Provider<std::shared_ptr<TokenStorage>> tokenStorageProvider{
    [](Ref&) { return std::make_shared<TokenStorage>(); }};

QString TokenStorage::key()
{
    // All three operations share this key; changing it makes tokens saved earlier unreachable.
    return QStringLiteral("quillavern_auth_token");
}

QCoro::Task<std::optional<QString>> TokenStorage::getToken() const
{
    co_return co_await Platform::secureStore().read(key());
}

QCoro::Task<void> TokenStorage::saveToken(QString token) const
{
    co_await Platform::secureStore().write(key(), std::move(token));
}

QCoro::Task<void> TokenStorage::deleteToken() const
{
    co_await Platform::secureStore().remove(key());
}

} // namespace qv
