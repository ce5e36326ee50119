/*
 * Places items in lines that wrap at the available width. Measuring and placing share arrange(),
 * so the height promised by heightForWidth matches what setGeometry draws for the same width.
 * Items take their size hints, and empty ones, such as hidden widgets, use no room.
 */
#include "core/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace qv {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontal(horizontalSpacing), m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // Every item could end up on a line of its own, so the widest and the tallest set the minimum.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Prefers a single line: widths 50 and 30 with spacing 10 ask for 90.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (width > 0 ? m_horizontal : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FlowLayout::setMaxPerLine(int count)
{
    m_maxPerLine = count;
    invalidate();
}

void FlowLayout::setSpacings(int horizontal, int vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    invalidate();
}

void FlowLayout::setSpread(bool spread)
{
    m_spread = spread;
    invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem*>> lines(1);
    int lineWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        const bool full = m_maxPerLine > 0 && lines.back().size() >= m_maxPerLine;
        // With width 100 and spacing 10, items of 40, 40 and 30 reach 40, then 90; the third would
        // need 130 and wraps. An empty line accepts any item, so one that is too wide still gets
        // placed.
        if (!lines.back().isEmpty() && (full || lineWidth + m_horizontal + width > area.width())) {
            lines.append(QList<QLayoutItem*>());
            lineWidth = 0;
        }
        lineWidth += (lines.back().isEmpty() ? 0 : m_horizontal) + width;
        lines.back().append(item);
    }
    int y = area.top();
    for (const auto& line : lines) {
        if (line.isEmpty())
            continue;
        int width = 0;
        int height = 0;
        for (const QLayoutItem* item : line) {
            width += item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        width += m_horizontal * int(line.size() - 1);
        const int spare = std::max(0, area.width() - width);
        // Two items of 40 with spacing 10 in 200 leave 110 spare, 55 per item. The first starts at
        // 27.5 and the second at 132.5, which leaves 27.5 at the right too.
        const double around = m_spread ? double(spare) / line.size() : 0.0;
        double x = area.left() + (m_spread ? around / 2 : spare / 2);
        for (QLayoutItem* item : line) {
            const QSize size = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(int(x), y + (height - size.height()) / 2), size));
            x += size.width() + m_horizontal + around;
        }
        y += height + m_vertical;
    }
    const QMargins margins = contentsMargins();
    // The loop adds a spacing after the last line as well, so one is taken off; with no lines that
    // would go negative, hence the lower limit of 0.
    return std::max(0, y - m_vertical - area.top()) + margins.top() + margins.bottom();
}

} // namespace qv
