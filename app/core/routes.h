#pragma once

#include <QString>

#include <array>

namespace qv {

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

// The shell's branches, in the order of the navigation bar.
inline constexpr int branchCount = 6;
inline constexpr int listeningBranch = 4;
} // namespace routes

// Pages that a feature pushes onto its branch without knowing their screens: the root registers
// their builders (PageRegistry::addPushedPage) and `Router::pushedPage` makes one.
namespace pushedPages {
inline const QString settings = QStringLiteral("settings");
// The due media reviews; finishing them goes on to the study page.
inline const QString mediaReview = QStringLiteral("media-review");
} // namespace pushedPages

} // namespace qv
