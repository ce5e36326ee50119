#pragma once

#include <QLayout>
#include <QList>

namespace qv {

// Lays its items out in rows, starting a new row when the next item does not fit; each row is
// aligned to the left, centre or right of the layout.
class WrappingRowLayout : public QLayout {
public:
    WrappingRowLayout(QWidget* parent, Qt::Alignment rowAlignment, int spacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items (when `apply`) and returns the height they need.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    Qt::Alignment m_rowAlignment;
    int m_gap;
};

} // namespace qv
