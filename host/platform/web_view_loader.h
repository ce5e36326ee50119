#pragma once

#include "core/platform/web_view.h"

#include <QString>

#include <memory>

namespace qv {

// The file of the web engine module beside the program (a macOS bundle: in Contents/Frameworks).
QString webEngineModulePath();

// Loads the web engine module (once; it stays loaded) and makes a web view with it. Throws a
// standard exception when the module cannot be loaded or has no entry.
std::unique_ptr<WebView> createWebEngineView(const QString& moduleFile = webEngineModulePath());

} // namespace qv
