#include "features/study/flashcard/screens/fitted_label.h"

namespace qv::cardview {

int FittedLabel::heightForWidth(int width) const
{
    const auto look = std::make_tuple(text(), font(), wordWrap(), textFormat(), margin(), indent(), contentsMargins());
    if (m_look != look) {
        m_look = look;
        m_heights.clear();
    }
    // A pass asks for a few widths in turn (the label's own, its row's minimum).
    for (const auto& [known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() == 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

QLabel* textLine(const QString& text, QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new FittedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

} // namespace qv::cardview
