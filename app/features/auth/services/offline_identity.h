#pragma once

#include "core/json.h"
#include "features/auth/models/user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The record in the secure store that lets the app start signed in without the network:
// the user, the token it was made for and a time limit.
class OfflineIdentity {
public:
    static QString key();

    // The record for `user` and `token`, valid until `nowMs` plus the configured lifetime.
    static Json record(const User& user, const QString& token, qint64 nowMs);

    // The user of a stored record when it is usable with `storedToken` at `nowMs`: made for that
    // token, not yet expired, with a valid user. Anything else gives nothing, never an error.
    static std::optional<User> usableUser(const std::optional<QString>& entry,
                                          const std::optional<QString>& storedToken, qint64 nowMs);

    // Milliseconds since the epoch.
    static qint64 nowMs();

    // The stored entry as it is; store failures reach the caller.
    static QCoro::Task<std::optional<QString>> read();
    // Writes a fresh record; store failures reach the caller.
    static QCoro::Task<void> write(User user, QString token);
    static QCoro::Task<void> remove();
};

} // namespace qv
