#pragma once

#include "core/providers/providers.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace qv {

// The stored session token in the secure store. Stateless: every instance is equivalent.
// Store failures reach the caller.
class TokenStorage {
public:
    static QString key();

    // Nothing when no token is stored.
    QCoro::Task<std::optional<QString>> getToken() const;
    QCoro::Task<void> saveToken(QString token) const;
    // Deleting an absent token succeeds.
    QCoro::Task<void> deleteToken() const;
};

extern const Provider<std::shared_ptr<TokenStorage>> tokenStorageProvider;

} // namespace qv
