#pragma once

#include "core/theme/app_theme.h"
#include "core/ui/desktop_zoom.h"
#include "support/memory_platform.h"

#include <QWidget>

namespace qv::test {

// The page zoom at `percent` for as long as it lives, applied to `view` the way the window's zoom
// frame applies it to the pages, as when the user zooms a page already shown; back to 100 % when it
// goes. The preferences keep no trace.
class GalleryZoom {
public:
    GalleryZoom(MemoryPlatform& platform, QWidget* view, int percent)
        : m_platform(platform)
        , m_view(view)
    {
        set(percent);
    }
    ~GalleryZoom() { set(DesktopZoom::standard); }
    GalleryZoom(const GalleryZoom&) = delete;
    GalleryZoom& operator=(const GalleryZoom&) = delete;

private:
    // The style sheet first, as the frame (connected before any page) restyles before the pages follow.
    void set(int percent)
    {
        m_view->setStyleSheet(percent == DesktopZoom::standard ? QString() : AppTheme::styleSheet(percent / 100.0));
        const QString key = QString::fromLatin1(DesktopZoom::preferenceKey);
        m_platform.preferences->insert(key, QString::number(percent));
        DesktopZoom::restore();
        m_platform.preferences->remove(key);
    }

    MemoryPlatform& m_platform;
    QWidget* m_view;
};

} // namespace qv::test
