#include "features/profile/screens/circle_avatar.h"
#include "core/raster_image.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "features/profile/services/avatar_service.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qv {

void paintCirclePicture(QPainter& painter, const QRectF& target, const QImage& image)
{
    painter.save();
    QPainterPath circle;
    circle.addEllipse(target);
    painter.setClipPath(circle);
    const QSizeF covered = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF source(target.center().x() - covered.width() / 2, target.center().y() - covered.height() / 2,
                        covered.width(), covered.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(source, image);
    painter.restore();
}

CircleAvatar::CircleAvatar(Placeholder placeholder, QWidget* parent)
    : QWidget(parent)
    , m_placeholder(placeholder)
{
}

void CircleAvatar::setUrl(const std::optional<QString>& url)
{
    const std::optional<QString> shown = url && !url->isEmpty() ? url : std::nullopt;
    if (shown == m_url)
        return;
    m_url = shown;
    m_picture = QImage();
    const quint64 generation = ++m_generation;
    update();
    if (m_url)
        fireAndForget(fetchPicture(*m_url, generation), "avatar picture");
    else
        Q_EMIT pictureSettled();
}

QCoro::Task<void> CircleAvatar::fetchPicture(QString url, quint64 generation)
{
    QPointer<CircleAvatar> self(this);
    QImage picture;
    try {
        const QByteArray bytes = co_await AvatarService::fetch(url);
        picture = decodeRasterImage(bytes);
    } catch (...) {
        qDebug().noquote() << "qv: avatar picture not shown:" << describeError(std::current_exception());
    }
    if (!self || generation != self->m_generation)
        co_return;
    self->m_picture = picture;
    self->update();
    Q_EMIT self->pictureSettled();
}

QSize CircleAvatar::sizeHint() const
{
    return {AppTheme::em(this, 3), AppTheme::em(this, 3)};
}

void CircleAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(AppColors::secondaryContainer));
    painter.drawEllipse(circle);
    if (!m_picture.isNull()) {
        paintCirclePicture(painter, circle, m_picture);
        return;
    }
    if (m_placeholder != Placeholder::person)
        return;
    const int iconSize = std::max(1, int(side * 0.55));
    const QPixmap icon = AppIcons::pixmap(AppIcon::person, QColor(AppColors::onSecondaryContainer), iconSize,
                                          devicePixelRatioF());
    painter.drawPixmap(QPointF(circle.center().x() - iconSize / 2.0, circle.center().y() - iconSize / 2.0), icon);
}

} // namespace qv
