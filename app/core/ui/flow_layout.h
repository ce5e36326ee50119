#pragma once

#include <QLayout>
#include <QList>

namespace qv {

// Lays its items out left to right and wraps them into further lines when the width runs out;
// each line is centred, and items are centred vertically in their line.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 0, int verticalSpacing = 0);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    // At most this many items in a line (0: as many as fit).
    void setMaxPerLine(int count);
    void setSpacings(int horizontal, int vertical);
    // Each line spread across the width with equal space around its items, instead of centred.
    void setSpread(bool spread);

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontal;
    int m_vertical;
    int m_maxPerLine = 0;
    bool m_spread = false;
};

} // namespace qv
