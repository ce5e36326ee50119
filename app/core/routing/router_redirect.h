#pragma once

#include <QString>

#include <optional>

namespace qv {

class AuthState;

// The locations of the app.
namespace routes {
inline const QString home = QStringLiteral("/");
inline const QString study = QStringLiteral("/study");
inline const QString classroom = QStringLiteral("/classroom");
inline const QString statistics = QStringLiteral("/statistics");
inline const QString dictionary = QStringLiteral("/dictionary");
inline const QString library = QStringLiteral("/library");
inline const QString reports = QStringLiteral("/reports");
inline const QString listening = QStringLiteral("/listening");
inline const QString profile = QStringLiteral("/profile");
inline const QString login = QStringLiteral("/login");
inline const QString startup = QStringLiteral("/startup");
inline const QString connectionError = QStringLiteral("/connection-error");
} // namespace routes

// Keeps the shown location in step with the session: the location to show instead of `path`
// for the session state, or nothing to stay.
std::optional<QString> routerRedirect(const AuthState& state, const QString& path);

} // namespace qv
