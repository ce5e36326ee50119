/*
 * Cuts the shown text from the whole one again at each new contents width, so a label that widens
 * gets words back. A resize reaches fit, which calls limited. That lays the text out through
 * linesOf to learn where the last allowed line starts.
 */
#include "core/ui/line_limited_label.h"

#include "core/ui/plain_text.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace qv {

LineLimitedLabel::LineLimitedLabel(QString text, int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_full(std::move(text))
    , m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setPlainToolTip(this, m_full);
    setText(m_full);
}

LineLimitedLabel::Lines LineLimitedLabel::linesOf(const QString& text, const QFont& font, int width, int upTo)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Lines lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Stays at line upTo while the count runs on, which tells the caller whether text is left
        // over.
        if (lines.count < upTo)
            lines.lastStart = line.textStart();
        ++lines.count;
    }
    layout.endLayout();
    return lines;
}

QString LineLimitedLabel::limited(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    const Lines lines = linesOf(text, font, width, maxLines);
    if (lines.count <= maxLines)
        return text;
    const QFontMetrics metrics(font);
    // With maxLines 2 and lines starting at 0, 20 and 41, the first 20 characters stay and all
    // from 20 on is elided to one line.
    return text.left(lines.lastStart) + metrics.elidedText(text.mid(lines.lastStart), Qt::ElideRight, width);
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void LineLimitedLabel::fit()
{
    const int width = contentsRect().width();
    if (width == m_fittedWidth)
        return;
    m_fittedWidth = width;
    setText(limited(m_full, font(), width, m_maxLines));
}

} // namespace qv
