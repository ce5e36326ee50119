/*
 * Paints a rounded box with the cover image fitted whole inside it, or a headphones icon while
 * there is no image. setImage() replaces the image and asks for a repaint; a null image brings the
 * icon back.
 */
#include "features/listening/screens/playlist_cover.h"

#include "core/theme/app_icons.h"
#include "features/listening/screens/playlist_screen_common.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

using namespace playlist_common;

PlaylistCover::PlaylistCover(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playlistCover"));
}

void PlaylistCover::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void PlaylistCover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = units(this, 18);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, coverBox);
    // Cuts the image to the rounded corners; the fill beneath shows where the image leaves bars.
    painter.setClipPath(shape);
    if (!m_image.isNull()) {
        // A 400 by 200 image in a 300 by 300 widget becomes 300 by 150, placed 75 from the top.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
        return;
    }
    // A third of the shorter side, at least 16: 300 by 240 gives 80.
    const int icon = std::max(16, std::min(width(), height()) / 3);
    const QPixmap headphones = AppIcons::pixmap(AppIcon::headphones, QColor(255, 255, 255, 190), icon, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - icon) / 2.0, (height() - icon) / 2.0), headphones);
}

} // namespace qv
