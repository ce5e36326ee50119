#pragma once

#include "core/platform/url_launcher.h"

namespace qv {

// Opens addresses in the system browser.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace qv
