#pragma once

#include "core/theme/app_theme.h"
#include "core/ui/desktop_zoom.h"
#include "support/gallery_support.h"
#include "support/memory_platform.h"

#include <QWidget>
#include <QtTest>

namespace qv::test {

// The four looks of `addLookRows` at 100 %, and two more at a page zoom of 130 %: light and dark at
// the wide size ("dark", "size", "percent").
inline void addLookRowsWithZoom(QSize wide, QSize narrow)
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("percent");
    QTest::newRow("light-wide") << false << wide << 100;
    QTest::newRow("light-narrow") << false << narrow << 100;
    QTest::newRow("dark-wide") << true << wide << 100;
    QTest::newRow("dark-narrow") << true << narrow << 100;
    QTest::newRow("light-wide-130") << false << wide << 130;
    QTest::newRow("dark-wide-130") << true << wide << 130;
}

// The page zoom at `percent` for as long as it lives, applied to `view` the way the window's zoom
// frame applies it to the pages, as when the user zooms a page already shown; back to 100 % when it
// goes. At 100 % it does nothing. The preferences keep no trace.
class GalleryZoom {
public:
    GalleryZoom(MemoryPlatform& platform, QWidget* view, int percent)
        : m_platform(platform)
        , m_view(view)
        , m_zoomed(percent != DesktopZoom::standard)
    {
        if (m_zoomed) {
            set(percent);
            QTest::qWait(150); // the pages lay themselves out again
        }
    }
    ~GalleryZoom()
    {
        if (m_zoomed)
            set(DesktopZoom::standard);
    }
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
    bool m_zoomed;
};

} // namespace qv::test
