#pragma once

#include <QUrl>

namespace qv {

// Opens an address in the system browser.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace qv
