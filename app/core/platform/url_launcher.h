#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

// Opens an address in the system browser.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True once something took the address; false when nothing opened it (no browser, no handler,
    // an address the launcher does not hand on). Never throws.
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
};

} // namespace qv
