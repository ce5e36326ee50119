#pragma once

#include "core/platform/url_launcher.h"

#include <chrono>

namespace qv {

// Opens web addresses in the system browser. On the free desktops it runs xdg-open itself, as
// QDesktopServices reports success as soon as xdg-open starts, even when no browser takes the
// address; xdg-open's exit status says whether one did. Elsewhere it asks QDesktopServices.
class DesktopUrlLauncher : public UrlLauncher {
public:
    // xdg-open runs some browsers in the foreground and ends only when they close: still running
    // after `patience`, it counts as opened and is left to run.
    explicit DesktopUrlLauncher(std::chrono::milliseconds patience = std::chrono::seconds(8));

    QCoro::Task<bool> openUrl(QUrl url) override;

    // Only http and https addresses with a host go to the browser: nothing that a handler of
    // another scheme (files, programs) would act on.
    static bool isBrowserAddress(const QUrl& url);

private:
    std::chrono::milliseconds m_patience;
};

} // namespace qv
