#include "core/ui/zoomed_length.h"

#include "core/ui/desktop_zoom.h"

#include <QWidget>

#include <cstdlib>

namespace qv {

int zoomedAt(int pixels, int percent)
{
    // In whole numbers, so a length at 130 % is the same on every machine; halves round away from 0.
    const long product = long(pixels) * percent;
    const long rounded = (std::labs(product) + 50) / 100;
    return int(product < 0 ? -rounded : rounded);
}

int zoomed(int pixels)
{
    return zoomedAt(pixels, DesktopZoom::percent());
}

QSize zoomed(QSize size)
{
    return {zoomed(size.width()), zoomed(size.height())};
}

void followZoom(QWidget* widget, std::function<void()> apply)
{
    apply();
    // The widget is the connection's context: once it is gone, the call is gone with it.
    QObject::connect(&DesktopZoom::instance(), &DesktopZoom::percentChanged, widget,
                     [apply = std::move(apply)](int) { apply(); });
}

} // namespace qv
