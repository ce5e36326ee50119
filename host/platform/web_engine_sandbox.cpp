#include "platform/web_engine_sandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

namespace qv {

// Sets the environment switch on each call with user id 0, but logs once per process.
bool switchOffWebEngineSandboxForRoot(uid_t effectiveUser)
{
    if (effectiveUser != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    static std::atomic_bool logged = false;
    // exchange() returns the old value, so even of concurrent calls just one logs.
    if (!logged.exchange(true))
        qInfo("Quillavern: running as root, so the web engine runs without its sandbox "
              "(Chromium cannot sandbox as root)");
    return true;
}

} // namespace qv
