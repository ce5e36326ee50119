#include "core/ui/line_limited_label.h"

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
    setToolTip(m_full);
    setText(m_full);
}

QString LineLimitedLabel::limited(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int lines = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more)
        return text;
    const QFontMetrics metrics(font);
    return text.left(lastStart) + metrics.elidedText(text.mid(lastStart), Qt::ElideRight, width);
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
