/*
 * Draws a progress bar without an end: a looping animation runs a value from 0 to 1, its changes
 * ask for a repaint, and paintEvent() places the segment by that value.
 */
#include "core/ui/slow_progress_bar.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qv {

SlowProgressBar::SlowProgressBar(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("正在加载"));
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(6000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_animation->start();
}

QSize SlowProgressBar::sizeHint() const
{
    return {100, 4};
}

void SlowProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.fillRect(rect(), QColor(AppColors::secondaryContainer));
    const double t = m_animation->currentValue().toDouble();
    // At 100 wide the segment spans -65 to 0 at t = 0 and 100 to 165 at t = 1: out of sight at
    // both ends, so the restart shows no jump.
    const double left = (1.65 * t - 0.65) * width();
    painter.fillRect(QRectF(left, 0, 0.65 * width(), height()), QColor(AppColors::primary));
}

} // namespace qv
