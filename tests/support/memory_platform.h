#pragma once

#include "core/platform/platform.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

namespace qv::test {

// An in-memory secure store shared by every handle made from it; it can be told to fail.
class MemorySecureStore : public SecureStore {
public:
    struct Data {
        QMap<QString, QString> entries;
        // Keys whose reads, writes or deletes fail with a StateError.
        QSet<QString> failReads, failWrites, failRemoves;
        bool failAll = false;
        int writes = 0;
    };

    explicit MemorySecureStore(std::shared_ptr<Data> data)
        : m_data(std::move(data))
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    std::shared_ptr<Data> m_data;
};

class MemoryPreferences : public PreferencesStore {
public:
    explicit MemoryPreferences(std::shared_ptr<QMap<QString, QString>> data)
        : m_data(std::move(data))
    {
    }
    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    std::shared_ptr<QMap<QString, QString>> m_data;
};

// Records the addresses it was asked to open (at once, before the caller's first wait) and opens them.
class RecordingUrlLauncher : public UrlLauncher {
public:
    explicit RecordingUrlLauncher(std::shared_ptr<QList<QUrl>> opened)
        : m_opened(std::move(opened))
    {
    }
    QCoro::Task<bool> openUrl(QUrl url) override;

private:
    std::shared_ptr<QList<QUrl>> m_opened;
};

// Opens nothing. Like the real launcher it answers only later, on the event loop; it then says
// so, or fails with a StateError when `throws`.
class RefusingUrlLauncher : public UrlLauncher {
public:
    explicit RefusingUrlLauncher(bool throws = false)
        : m_throws(throws)
    {
    }
    QCoro::Task<bool> openUrl(QUrl url) override;

private:
    bool m_throws;
};

// Installs in-memory doubles for every facility and keeps their data for the test to inspect.
// Construct one per test case (it resets the registry in its constructor and destructor).
struct MemoryPlatform {
    MemoryPlatform();
    ~MemoryPlatform();

    std::shared_ptr<MemorySecureStore::Data> secure = std::make_shared<MemorySecureStore::Data>();
    std::shared_ptr<QMap<QString, QString>> preferences = std::make_shared<QMap<QString, QString>>();
    std::shared_ptr<QList<QUrl>> openedUrls = std::make_shared<QList<QUrl>>();
};

} // namespace qv::test
