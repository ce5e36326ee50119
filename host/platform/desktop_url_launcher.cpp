#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

namespace qv {

bool DesktopUrlLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace qv
