#include "core/theme/app_icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <iterator>

namespace qv {

namespace {

QString resourceOf(AppIcon icon)
{
    static const char* const names[] = {
        "school",      "school_filled", "search",  "bookmarks", "bookmarks_filled",
        "chat_bubble", "chat_bubble_filled", "headphones", "person", "person_filled",
        "add",         "remove",        "wifi_off", "arrow_back", "close",
        "email",       "lock",          "visibility", "visibility_off",
        "refresh",     "logout",        "bar_chart", "book",       "play_circle",
        "schedule",    "wallet",        "settings",  "chevron_right", "edit",
        "delete",
        "radio",       "play_arrow",    "pause",   "skip_previous", "skip_next",
        "chevron_left", "download",     "volume_up", "volume_off", "queue_music",
        "article",     "swap_vert",     "auto_awesome", "arrow_forward", "drag_handle",
        "stop",        "language",
        "thumb_up",    "thumb_up_filled",
    };
    // One name for every icon, in the order of the enum.
    static_assert(std::size(names) == size_t(AppIcon::iconCount));
    return QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(names[int(icon)]));
}

} // namespace

QPixmap AppIcons::pixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    const int device = std::max(1, int(std::lround(size * devicePixelRatio)));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(resourceOf(icon));
        renderer.render(&painter, QRectF(0, 0, device, device));
        // The drawing is black; keep its shape and take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon AppIcons::icon(AppIcon icon, const QColor& color)
{
    // A list of thousands of rows asks for the same few icons again and again: each is drawn once
    // per colour (the icons and the theme's colours are few, and only the GUI thread draws).
    static QHash<QPair<int, QRgb>, QIcon> drawn;
    const QPair<int, QRgb> key(int(icon), color.rgba());
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QColor faded = color;
    faded.setAlphaF(0.38f);
    QIcon result;
    // Sizes up to a zoomed icon on a high-density screen, so that no icon is drawn from a smaller
    // picture blown up.
    for (const int size : {16, 24, 32, 48, 64, 96, 128}) {
        result.addPixmap(pixmap(icon, color, size), QIcon::Normal);
        result.addPixmap(pixmap(icon, faded, size), QIcon::Disabled);
    }
    drawn.insert(key, result);
    return result;
}

} // namespace qv
