/*
 * Paints a diagonal gradient and keeps at most one current child laid out edge to edge over it.
 */
#include "shared/widgets/app_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

AppBackground::AppBackground(QWidget* child, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void AppBackground::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    // Deletion waits for the event loop, so a child can be replaced from within one of its own
    // event handlers.
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

QWidget* AppBackground::child() const
{
    return m_child;
}

void AppBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    // Runs from the bottom left to the top right corner and is rebuilt from the current size on
    // each paint.
    QLinearGradient gradient(area.bottomLeft(), area.topRight());
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0.0, QColor(0xFFF1F8FA));
    gradient.setColorAt(0.45, QColor(0xFFF3F9FB));
    gradient.setColorAt(1.0, QColor(0xFFDFF5F4));
    painter.fillRect(area, gradient);
}

} // namespace qv
