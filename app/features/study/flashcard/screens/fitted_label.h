#pragma once

#include <QLabel>
#include <QList>

#include <optional>
#include <tuple>
#include <utility>

namespace qv::cardview {

// A wrapping label that keeps its height for a width: the card's layouts ask for it many times a
// pass, and each answer lays its text out again.
class FittedLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override;

private:
    mutable std::optional<std::tuple<QString, QFont, bool, Qt::TextFormat, int, int, QMargins>> m_look;
    mutable QList<std::pair<int, int>> m_heights;
};

// A plain wrapping text line.
QLabel* textLine(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignHCenter);

} // namespace qv::cardview
