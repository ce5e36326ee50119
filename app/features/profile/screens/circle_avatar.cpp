/*
 * Draws a round avatar from a picture address, with a placeholder while there is no picture.
 * setUrl starts a fetch, fetchPicture hands the bytes to the SizedPicture, and paintEvent draws
 * whatever image that object holds at the time. A generation counter ties each fetch to the
 * address that started it, so replies may arrive in any order. paintCirclePicture stands apart
 * from the widget and can serve other painters.
 */
#include "features/profile/screens/circle_avatar.h"
#include "core/ui/sized_picture.h"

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
    // The clip and the smoothing hint set below must not reach the caller's later drawing; restore
    // takes both back.
    painter.save();
    QPainterPath circle;
    circle.addEllipse(target);
    painter.setClipPath(circle);
    // The picture is scaled to cover the target and centred: 400 × 200 on a 100 × 100 target
    // becomes 200 × 100, and the clip hides at least 50 on each side.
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
    , m_picture(new SizedPicture(this, Qt::KeepAspectRatioByExpanding))
{
    connect(m_picture, &SizedPicture::decoded, this, &CircleAvatar::pictureSettled);
}

void CircleAvatar::setUrl(const std::optional<QString>& url)
{
    const std::optional<QString> shown = url && !url->isEmpty() ? url : std::nullopt;
    // An unchanged address starts no new fetch, even if the earlier one failed. An empty address
    // counts as none.
    if (shown == m_url)
        return;
    m_url = shown;
    // Raised on a change to no address as well, so a fetch still under way cannot bring back the
    // old picture.
    const quint64 generation = ++m_generation;
    if (m_url) {
        m_picture->clear();
        fireAndForget(fetchPicture(*m_url, generation), "avatar picture");
    } else {
        m_picture->setBytes({});
    }
}

QCoro::Task<void> CircleAvatar::fetchPicture(QString url, quint64 generation)
{
    // The widget may be destroyed while the fetch is awaited; the guarded pointer shows that
    // afterwards.
    QPointer<CircleAvatar> self(this);
    QByteArray bytes;
    try {
        bytes = co_await AvatarService::fetch(url);
    } catch (...) {
        // A failed fetch leaves the bytes empty and goes on, so it ends in setBytes like a
        // finished one.
        qDebug().noquote() << "qv: avatar picture not shown:" << describeError(std::current_exception());
    }
    // The pointer is tested first because the generation is a member of the widget.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_picture->setBytes(bytes);
}

bool CircleAvatar::hasPicture() const
{
    return !m_picture->image().isNull();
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
    // The largest centred circle: a 60 × 40 widget gets a side of 40, starting at x = 10.
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(AppColors::secondaryContainer));
    painter.drawEllipse(circle);
    if (!m_picture->image().isNull()) {
        paintCirclePicture(painter, circle, m_picture->image());
        return;
    }
    if (m_placeholder != Placeholder::person)
        return;
    // A side of 50 gives an icon of 27; the lower bound keeps a tiny widget from asking for an
    // icon of size 0.
    const int iconSize = std::max(1, int(side * 0.55));
    const QPixmap icon = AppIcons::pixmap(AppIcon::person, QColor(AppColors::onSecondaryContainer), iconSize,
                                          devicePixelRatioF());
    painter.drawPixmap(QPointF(circle.center().x() - iconSize / 2.0, circle.center().y() - iconSize / 2.0), icon);
}

} // namespace qv
