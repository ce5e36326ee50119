#pragma once

#include <QLayout>
#include <QList>

namespace qv {

// Lays its items out in rows that wrap at the available width, each row spread evenly with equal
// space around its items.
class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;
    // At most this many items in a row (0: as many as fit).
    void setMaxPerRow(int count);
    void setSpacings(int horizontal, int vertical);
    // Rows are centred as a whole instead of spread.
    void setCentred(bool centred);

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontal;
    int m_vertical;
    int m_maxPerRow = 0;
    bool m_centred = false;
};

} // namespace qv
