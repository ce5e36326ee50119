#pragma once

#include <QString>

namespace qv {

// The session status. The router relies on this order.
enum class AuthStatus {
    initial,
    loading,
    authenticated,
    unauthenticated,
    connectionError,
};

// "AuthStatus." followed by the value's name.
QString toString(AuthStatus status);

} // namespace qv
