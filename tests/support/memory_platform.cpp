/*
 * Backs the platform's storage and link opening with shared in-memory data. MemoryPlatform
 * registers factories whose products all point at its own containers, so a test can set up state
 * or failures there and see what the code under test did, whichever handle it used.
 */
#include "support/memory_platform.h"

#include "core/async.h"
#include "core/errors.h"

namespace qv::test {

namespace {
void failIf(bool fail, const QString& what)
{
    if (fail)
        throw StateError(QStringLiteral("secure store failed: ") + what);
}
} // namespace

// Each operation yields once, like the real keychain's asynchronous jobs.
QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    // The coroutine holds its own reference, since the store may be destroyed while this is
    // suspended; after the wait no member is touched.
    auto data = m_data;
    co_await yieldOnce();
    // Checked after the yield, so a failure switched on while the read is pending still applies.
    failIf(data->failAll || data->failReads.contains(key), key);
    if (!data->entries.contains(key))
        co_return std::nullopt;
    co_return data->entries.value(key);
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    auto data = m_data;
    co_await yieldOnce();
    // Throws before the insert, so a failed write changes neither the entries nor the count.
    failIf(data->failAll || data->failWrites.contains(key), key);
    data->entries.insert(key, value);
    ++data->writes;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    auto data = m_data;
    co_await yieldOnce();
    failIf(data->failAll || data->failRemoves.contains(key), key);
    data->entries.remove(key);
}

QCoro::Task<bool> RecordingUrlLauncher::openUrl(QUrl url)
{
    m_opened->append(url);
    co_return true;
}

QCoro::Task<bool> RefusingUrlLauncher::openUrl(QUrl)
{
    // Copied before suspending, as the launcher may be gone on resumption.
    const bool throws = m_throws;
    co_await yieldOnce();
    if (throws)
        throw StateError(QStringLiteral("no browser"));
    co_return false;
}

std::optional<QString> MemoryPreferences::value(const QString& key) const
{
    if (!m_data->contains(key))
        return std::nullopt;
    return m_data->value(key);
}

void MemoryPreferences::setValue(const QString& key, const QString& value)
{
    m_data->insert(key, value);
}

void MemoryPreferences::remove(const QString& key)
{
    m_data->remove(key);
}

MemoryPlatform::MemoryPlatform()
{
    Platform::reset();
    // The factories capture the shared pointers, not this, so stores they made keep the data
    // alive.
    auto secureData = secure;
    Platform::registerSecureStore([secureData] { return std::make_unique<MemorySecureStore>(secureData); });
    auto prefs = preferences;
    Platform::registerPreferences([prefs] { return std::make_unique<MemoryPreferences>(prefs); });
    auto opened = openedUrls;
    Platform::registerUrlLauncher([opened] { return std::make_unique<RecordingUrlLauncher>(opened); });
}

MemoryPlatform::~MemoryPlatform()
{
    Platform::reset();
}

} // namespace qv::test
