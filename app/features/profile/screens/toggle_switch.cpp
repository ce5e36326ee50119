/*
 * Paints a switch by hand from three inputs: the stored on/off value, the enabled state and the
 * keyboard focus. The button's own checked state plays no part, so a click changes nothing on
 * screen until the owner calls setOn(), which stores the value and schedules a repaint.
 */
#include "features/profile/screens/toggle_switch.h"

#include "core/theme/app_theme.h"

#include <QPainter>

namespace qv {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return {AppTheme::em(this, 3.6), AppTheme::em(this, 2.2)};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 1.5 wide and centred on the outline, so it reaches 0.75 outwards; the inset keeps
    // the border within the widget and leaves room for the focus ring.
    const QRectF track = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = track.height() / 2;
    QColor trackColour = m_on ? QColor(AppColors::primary) : QColor(AppColors::surfaceContainerHighest);
    QColor border = m_on ? trackColour : QColor(AppColors::outline);
    QColor thumb = m_on ? QColor(AppColors::onPrimary) : QColor(AppColors::outline);
    if (!isEnabled()) {
        const QColor onSurface(AppColors::onSurface);
        trackColour = m_on ? onSurface : QColor(AppColors::surfaceContainerHighest);
        trackColour.setAlphaF(m_on ? 0.12f : 1.0f);
        border = onSurface;
        border.setAlphaF(0.12f);
        thumb = m_on ? QColor(AppColors::surface) : onSurface;
        if (!m_on)
            thumb.setAlphaF(0.38f);
    }
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, radius, radius);
    // With a track 20 high the radius is 10, giving a thumb radius of 7.2 when on and 5 when off.
    // Its centre lies one radius from the end, which is the centre of the rounded cap.
    const double thumbRadius = m_on ? radius * 0.72 : radius * 0.5;
    const double centreX = m_on ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QPointF(centreX, track.center().y()), thumbRadius, thumbRadius);
    if (hasFocus()) {
        QColor ring(AppColors::primary);
        ring.setAlphaF(0.35f);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        // This outline lies 1 outside the track on each side, hence the radius larger by 1 to keep
        // both curves concentric.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace qv
