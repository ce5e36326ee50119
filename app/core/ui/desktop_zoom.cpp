/*
 * Holds the zoom percent and announces its changes. Restoring and changing both clamp first and
 * then go through set(), while only a change by the user is saved.
 */
#include "core/ui/desktop_zoom.h"

#include "core/errors.h"
#include "core/platform/platform.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace qv {

DesktopZoom& DesktopZoom::instance()
{
    // Deliberately never deleted, so no destructor runs at exit while other objects may still
    // refer to it.
    static DesktopZoom* zoom = new DesktopZoom;
    return *zoom;
}

int DesktopZoom::percent()
{
    return instance().m_percent;
}

double DesktopZoom::scale()
{
    return percent() / 100.0;
}

void DesktopZoom::restore()
{
    const std::optional<QString> stored = Platform::preferences().value(QString::fromLatin1(preferenceKey));
    if (!stored) {
        instance().set(standard);
        return;
    }
    bool ok = false;
    const int value = stored->toInt(&ok);
    if (!ok)
        throw FormatError(QStringLiteral("desktop zoom is not an integer"));
    instance().set(std::clamp(value, minimum, maximum));
}

void DesktopZoom::change(int delta)
{
    DesktopZoom& zoom = instance();
    const int next = delta == 0 ? standard : zoom.m_percent + delta;
    // From 195, a step of 10 gives 205, which becomes 200.
    zoom.set(std::clamp(next, minimum, maximum));
    zoom.save();
}

void DesktopZoom::set(int percent)
{
    // An unchanged value emits nothing, which spares listeners a needless update.
    if (percent == m_percent)
        return;
    m_percent = percent;
    Q_EMIT percentChanged(percent);
}

void DesktopZoom::save() const
{
    try {
        Platform::preferences().setValue(QString::fromLatin1(preferenceKey), QString::number(m_percent));
    } catch (...) {
        // The new percent stays in force for this run even when it could not be stored.
        qDebug().noquote() << "qv: saving the page zoom failed:" << describeError(std::current_exception());
    }
}

} // namespace qv
