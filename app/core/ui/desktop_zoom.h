#pragma once

#include <QObject>
#include <QString>

namespace qv {

// The page zoom of the whole window: one process-wide percent, 75 to 200, kept in the
// preferences store under "desktop_zoom_percent".
class DesktopZoom : public QObject {
    Q_OBJECT
public:
    static constexpr int minimum = 75;
    static constexpr int maximum = 200;
    static constexpr int standard = 100;
    static constexpr int step = 10;
    static constexpr const char* preferenceKey = "desktop_zoom_percent";

    // The process-wide zoom (created with 100 on first use); connect to `percentChanged` here.
    static DesktopZoom& instance();

    static int percent();
    // The text scale factor: percent / 100.
    static double scale();

    // Reads the stored percent (absent: 100) and limits it to 75..200; the stored value is not
    // rewritten. Throws when the store fails or the value is not an integer; the percent then stays.
    static void restore();
    // 0 resets to 100; any other delta is added. The result is limited to 75..200 and written to
    // the preferences (a failure to write is ignored).
    static void change(int delta);

Q_SIGNALS:
    void percentChanged(int percent);

private:
    DesktopZoom() = default;
    void set(int percent);
    void save() const;

    int m_percent = standard;
};

} // namespace qv
