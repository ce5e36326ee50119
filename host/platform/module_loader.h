#pragma once

#include <QString>

namespace qv {

// The path of `fileName` beside the program (a macOS bundle: in Contents/Frameworks).
QString moduleBesideProgram(const QString& fileName);

// Loads the module `file` (once; loaded modules stay loaded for the life of the program, as what
// they made may live until its end) and returns its entry `symbol`. Throws a standard exception
// naming `what` when the module cannot be loaded or has no such entry.
void* moduleEntry(const QString& file, const char* symbol, const char* what);

} // namespace qv
