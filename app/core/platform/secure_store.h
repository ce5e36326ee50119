#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The system's secure key-value store (the keychain): one service for the app, items readable
// while the device is unlocked, not synchronised. Every operation may fail with a StateError.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Nothing when the entry is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deleting an absent entry succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace qv
