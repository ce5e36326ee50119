#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "platform/web_engine_sandbox.h"

#include <unistd.h>

namespace qv::test {

// What the real web engine needs to run offscreen in tests; call before the application is made.
// As root the engine runs without its sandbox, as the program's does; the offscreen platform has no GPU.
inline void prepareOffscreenWebEngine()
{
    switchOffWebEngineSandboxForRoot(::geteuid());
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
}

} // namespace qv::test
