#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace qv::test {

// What the real web engine needs to run offscreen in tests; call before the application is made.
// The engine's sandbox does not run as root, and the offscreen platform has no GPU.
inline void prepareOffscreenWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
}

} // namespace qv::test
