/*
 * Paints lists of numbers as lines on one common scale and reports where the pointer is, together
 * with the current width, so that a receiver can turn the position into an index. The series are
 * set once at construction. Each paint works out scale and points anew from the widget's size, so
 * a resize needs no stored geometry.
 */
#include "features/profile/screens/records_graph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

RecordsGraph::RecordsGraph(QList<QList<double>> series, QWidget* parent)
    : QWidget(parent)
    , m_series(std::move(series))
{
    setObjectName(QStringLiteral("recordsGraph"));
    setFixedHeight(220);
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
}

QList<QColor> RecordsGraph::colours(int seriesCount)
{
    if (seriesCount == 1)
        return {QColor::fromRgba(0xFFF44336)};
    return {QColor::fromRgba(0xFF4CAF50), QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFFE91E63)};
}

void RecordsGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Starting at 1 keeps the division by `top` defined when all values are zero or there are
    // none.
    double top = 1;
    for (const QList<double>& s : m_series)
        for (double v : s)
            top = std::max(top, v);
    const double w = width();
    const double h = height();
    const QList<QColor> palette = colours(int(m_series.size()));
    for (int i = 0; i < m_series.size(); ++i) {
        const QList<double>& s = m_series[i];
        if (s.isEmpty())
            continue;
        // Colours repeat after the palette ends: a fourth series (i = 3) takes index 0 again.
        const QColor colour = palette.value(i % palette.size());
        QPainterPath path;
        for (int k = 0; k < s.size(); ++k) {
            // Five values over a width of 400 put k = 2 at 2 * 400 / 4 = 200. One value would
            // divide by zero, so it takes x = 0.
            const double x = s.size() == 1 ? k * w : k * w / (s.size() - 1);
            // The y axis points down, hence the flip: value 5 with top 10 and height 220 lands at
            // 110.
            const QPointF point(x, (1 - s[k] / top) * h);
            if (k == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (s.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(0, (1 - s[0] / top) * h), 3, 3);
        }
    }
}

void RecordsGraph::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT pointed(event->position().x(), width());
}

void RecordsGraph::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT pointed(event->position().x(), width());
}

void RecordsGraph::leaveEvent(QEvent*)
{
    Q_EMIT left();
}

} // namespace qv
