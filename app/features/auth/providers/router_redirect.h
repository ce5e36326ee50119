#pragma once

#include "core/routes.h"

#include <QString>

#include <optional>

namespace qv {

class AuthState;

// Keeps the shown location in step with the session: the location to show instead of `path`
// for the session state, or nothing to stay.
std::optional<QString> routerRedirect(const AuthState& state, const QString& path);

} // namespace qv
