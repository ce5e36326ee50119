/*
 * Paints a spinning arc driven by one endlessly looping animation from 0 to 1. Each new value
 * schedules a repaint, and paintEvent derives both angle and length from the current value. The
 * animation runs only between show and hide, so a hidden indicator causes no repaints.
 */
#include "core/ui/circular_progress_indicator.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {
constexpr int diameter = 36;
constexpr double stroke = 4.0;
} // namespace

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent)
    : QWidget(parent)
    , m_spin(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("progress"));
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1400);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize CircularProgressIndicator::sizeHint() const
{
    return {diameter, diameter};
}

void CircularProgressIndicator::showEvent(QShowEvent*)
{
    m_spin->start();
}

void CircularProgressIndicator::hideEvent(QHideEvent*)
{
    m_spin->stop();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the ring, so half a stroke is left free on each side: 36 pixels give a 32
    // pixel ring starting at 2.
    const double side = std::min(width(), height()) - stroke;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    const double t = m_spin->currentValue().toDouble();
    // The arc grows and shrinks while the whole turns.
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // Two whole turns per loop, so the arc at 1 meets the arc at 0 without a jump.
    const double start = -360.0 * t * 2;
    QPen pen(QColor(AppColors::primary), stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(ring, int(start * 16), int(-sweep * 16));
}

} // namespace qv
