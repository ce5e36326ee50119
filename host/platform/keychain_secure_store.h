#pragma once

#include "core/platform/secure_store.h"

#include <QString>

namespace qv {

// The secure store on the system keychain (Keychain on macOS, the Secret Service elsewhere) through
// QtKeychain. One keychain service holds every entry of the app; QtKeychain's plain-text fallback is
// never used. Failures are std::runtime_error with a short text (the App's entry turns them into
// StateErrors); a secret never appears in a text or a log.
class KeychainSecureStore : public SecureStore {
public:
    static constexpr const char* defaultService = "Quillavern";

    explicit KeychainSecureStore(QString service = QString::fromLatin1(defaultService));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
};

} // namespace qv
