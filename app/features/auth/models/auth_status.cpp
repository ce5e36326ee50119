/*
 * Names each session status as text.
 */
#include "features/auth/models/auth_status.h"

namespace qv {

QString toString(AuthStatus status)
{
    switch (status) {
    case AuthStatus::initial:
        return QStringLiteral("AuthStatus.initial");
    case AuthStatus::loading:
        return QStringLiteral("AuthStatus.loading");
    case AuthStatus::authenticated:
        return QStringLiteral("AuthStatus.authenticated");
    case AuthStatus::unauthenticated:
        return QStringLiteral("AuthStatus.unauthenticated");
    // Leaves the switch for the last return, so every path returns a value; with no default,
    // compilers can warn of a status added but not handled.
    case AuthStatus::connectionError:
        break;
    }
    return QStringLiteral("AuthStatus.connectionError");
}

} // namespace qv
