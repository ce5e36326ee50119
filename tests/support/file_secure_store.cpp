/*
 * Keeps one UTF-8 file per key in a directory made on construction, and read, write and remove all
 * find it through the same hashed path. None of them suspends, so each has finished its file work
 * when the call returns its task.
 */
#include "support/file_secure_store.h"

#include "core/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace qv::test {

FileSecureStore::FileSecureStore(QString directory)
    : m_directory(std::move(directory))
{
    QDir().mkpath(m_directory);
}

QString FileSecureStore::pathFor(const QString& key) const
{
    // Keys hold ':' and '/', so the file is named by the key's hash.
    return m_directory + QLatin1Char('/') +
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    QFile file(pathFor(key));
    // An absent file means no entry, while one that exists but can't be opened is an error. An
    // entry holding an empty string still returns a value.
    if (!file.exists())
        co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("secure store read failed"));
    co_return QString::fromUtf8(file.readAll());
}

QCoro::Task<void> FileSecureStore::write(QString key, QString value)
{
    QSaveFile file(pathFor(key));
    // If any step fails before the commit, the previous value stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(value.toUtf8()) < 0 || !file.commit())
        throw StateError(QStringLiteral("secure store write failed"));
    co_return;
}

QCoro::Task<void> FileSecureStore::remove(QString key)
{
    QFile file(pathFor(key));
    // Removing a key that has no entry succeeds.
    if (file.exists() && !file.remove())
        throw StateError(QStringLiteral("secure store delete failed"));
    co_return;
}

} // namespace qv::test
