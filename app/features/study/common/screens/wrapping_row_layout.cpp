/*
 * Breaks items into rows much as text breaks into lines. Measuring and placing both go through
 * arrange, so the height reported for a width matches the rows that setGeometry later produces at
 * that width. The layout owns its items: takeAt passes one to the caller, and the destructor
 * deletes those that remain.
 */
#include "features/study/common/screens/wrapping_row_layout.h"

#include <algorithm>

namespace qv {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, Qt::Alignment rowAlignment, int spacing)
    : QLayout(parent)
    , m_rowAlignment(rowAlignment)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* WrappingRowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize WrappingRowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void WrappingRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool apply) const
{
    QList<QList<QLayoutItem*>> rows{{}};
    int rowWidth = 0;
    for (QLayoutItem* item : m_items) {
        // Items of hidden widgets count as empty and take neither width nor a gap.
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // The first item of a row stays even when it is too wide, so no row is left empty. With a
        // gap of 10 and 100 to fill, widths 40 and 50 fit exactly and a following 30 starts a new
        // row.
        if (!rows.last().isEmpty() && rowWidth + m_gap + w > rect.width()) {
            rows.append(QList<QLayoutItem*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : m_gap) + w;
        rows.last().append(item);
    }
    int y = rect.y();
    for (const QList<QLayoutItem*>& row : rows) {
        int width = 0;
        int height = 0;
        for (const QLayoutItem* item : row) {
            width += item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        width += m_gap * std::max(0, int(row.size()) - 1);
        const int room = std::max(0, rect.width() - width);
        int x = rect.x();
        if (m_rowAlignment & Qt::AlignRight)
            x += room;
        else if (m_rowAlignment & Qt::AlignHCenter)
            x += room / 2;
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + m_gap;
        }
        y += height + m_gap;
    }
    // The loop adds a gap after the last row too, which is taken off here: two rows of 20 with a
    // gap of 10 give 50, and no items give 0.
    return std::max(0, y - rect.y() - m_gap);
}

} // namespace qv
