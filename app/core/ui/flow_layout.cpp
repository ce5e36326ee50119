#include "core/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace qv {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_horizontal(horizontalSpacing)
    , m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FlowLayout::setMaxPerRow(int count)
{
    m_maxPerRow = count;
    invalidate();
}

void FlowLayout::setCentred(bool centred)
{
    m_centred = centred;
    invalidate();
}

void FlowLayout::setSpacings(int horizontal, int vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    int y = area.y();
    int index = 0;
    while (index < visible.size()) {
        // Take as many items as fit into the row (at least one).
        int end = index;
        int used = 0;
        int rowHeight = 0;
        while (end < visible.size()) {
            const QSize hint = visible[end]->sizeHint();
            const int needed = used + (end > index ? m_horizontal : 0) + hint.width();
            if (end > index && (needed > area.width() || (m_maxPerRow > 0 && end - index >= m_maxPerRow)))
                break;
            used = needed;
            rowHeight = std::max(rowHeight, hint.height());
            ++end;
        }
        if (apply) {
            const int items = end - index;
            const int spare = std::max(0, area.width() - used);
            const double around = m_centred ? 0.0 : double(spare) / items;
            double x = area.x() + (m_centred ? spare / 2.0 : around / 2);
            for (int i = index; i < end; ++i) {
                const QSize hint = visible[i]->sizeHint();
                visible[i]->setGeometry(QRect(QPoint(int(x), y), QSize(std::min(hint.width(), area.width()), hint.height())));
                x += hint.width() + m_horizontal + around;
            }
        }
        y += rowHeight;
        index = end;
        if (index < visible.size())
            y += m_vertical;
    }
    const QMargins margins = contentsMargins();
    return y - area.y() + margins.top() + margins.bottom();
}

} // namespace qv
