#pragma once

#include <sys/types.h>

namespace qv {

// Chromium cannot run its sandbox as root: it refuses to start the web engine at all. Run by root
// (`effectiveUser` 0), this switches the engine's sandbox off (QTWEBENGINE_DISABLE_SANDBOX) and
// says so once in the log; for every other user it changes nothing. Call before the web engine
// loads. True when the sandbox is off for this reason.
bool switchOffWebEngineSandboxForRoot(uid_t effectiveUser);

} // namespace qv
