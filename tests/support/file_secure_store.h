#pragma once

#include "core/platform/secure_store.h"

#include <QString>

namespace qv::test {

// A secure-store double that keeps each entry in its own file and commits every write before it
// returns (write to a temporary, flush, rename), so an entry survives the process being killed:
// the durability the keychain gives, for crash tests in child processes.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(QString directory);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString pathFor(const QString& key) const;
    QString m_directory;
};

} // namespace qv::test
