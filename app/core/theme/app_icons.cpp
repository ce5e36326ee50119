#include "core/theme/app_icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>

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

// The drawing of one icon, read once (only the GUI thread draws icons).
QSvgRenderer& rendererOf(AppIcon icon)
{
    static std::array<std::unique_ptr<QSvgRenderer>, size_t(AppIcon::iconCount)> renderers;
    std::unique_ptr<QSvgRenderer>& renderer = renderers[size_t(icon)];
    if (!renderer)
        renderer = std::make_unique<QSvgRenderer>(resourceOf(icon));
    return *renderer;
}

// An icon drawn at the size it is shown at, when it is first shown at that size: a window asks for
// a few sizes of the few icons it shows, and a button shown larger (zoom, a dense screen) gets a
// picture drawn for its size rather than a smaller one blown up.
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(AppIcon icon, const QColor& color)
        : m_icon(icon)
        , m_color(color)
    {
    }

    QIconEngine* clone() const override { return new TintedIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("qv-tinted"); }

    // Square, as the drawings are: the largest square that fits.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels already (QIcon::pixmap multiplies by the ratio before asking).
    // Drawn with the screen's ratio set, as QIcon sets it: the kept picture is then handed out
    // as it is rather than copied to take the ratio.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int device = std::min(size.width(), size.height());
        if (device <= 0)
            return {};
        const std::tuple<int, int, qreal> key(device, int(mode), scale);
        if (const auto found = m_drawn.find(key); found != m_drawn.end())
            return found->second;
        QPixmap result;
        if (mode == QIcon::Disabled) {
            QColor faded = m_color;
            faded.setAlphaF(0.38f);
            result = AppIcons::pixmap(m_icon, faded, device);
        } else {
            result = AppIcons::pixmap(m_icon, m_color, device);
            // Active and selected take the style's form of the normal picture, as an icon made
            // of pictures does.
            if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                result = QApplication::style()->generatedIconPixmap(mode, result, &option);
            }
        }
        result.setDevicePixelRatio(scale > 0 ? scale : 1.0);
        m_drawn.emplace(key, result);
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = scaledPixmap(rect.size() * scale, mode, state, scale);
        const QSize shown = actualSize(rect.size(), mode, state);
        const QRect target(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2,
                           shown.width(), shown.height());
        painter->drawPixmap(target, drawn);
    }

private:
    AppIcon m_icon;
    QColor m_color;
    // Drawn pictures by device pixels, mode and screen ratio.
    std::map<std::tuple<int, int, qreal>, QPixmap> m_drawn;
};

} // namespace

QPixmap AppIcons::pixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    const int device = std::max(1, int(std::lround(size * devicePixelRatio)));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        rendererOf(icon).render(&painter, QRectF(0, 0, device, device));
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
    // A list of thousands of rows asks for the same few icons again and again: one icon per
    // drawing and colour (the icons and the theme's colours are few, and only the GUI thread draws),
    // which keeps what it drew.
    static QHash<QPair<int, QRgb>, QIcon> made;
    const QPair<int, QRgb> key(int(icon), color.rgba());
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    QIcon result(new TintedIconEngine(icon, color));
    made.insert(key, result);
    return result;
}

} // namespace qv
