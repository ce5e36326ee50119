#include "core/ui/zoomed_length.h"

#include "core/ui/desktop_zoom.h"

#include <QAbstractButton>
#include <QLabel>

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

void setZoomedIcon(QLabel* label, AppIcon icon, const QColor& color, int pixels, bool fixSize)
{
    followZoom(label, [label, icon, color, pixels, fixSize] {
        const int side = zoomed(pixels);
        label->setPixmap(AppIcons::pixmap(icon, color, side, label->devicePixelRatioF()));
        if (fixSize)
            label->setFixedSize(side, side);
    });
}

void setZoomedIconSize(QAbstractButton* button, int pixels)
{
    followZoom(button, [button, pixels] { button->setIconSize(zoomed(QSize(pixels, pixels))); });
}

} // namespace qv
