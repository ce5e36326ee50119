#include "features/study/flashcard/screens/fitted_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyleOption>
#include <QTextFrame>

#include <cmath>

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

RichTextLine::RichTextLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    for (QTextDocument* document : {&m_shown.document, &m_measured.document}) {
        document->setUndoRedoEnabled(false);
        document->setDocumentMargin(0);
    }
}

RichTextLine::Look RichTextLine::look() const
{
    return {text(), font(), alignment()};
}

QTextDocument& RichTextLine::laidOut(Layout& layout, qreal width) const
{
    QTextDocument& document = layout.document;
    const Look now = look();
    if (layout.look != now) {
        layout.look = now;
        // As a label sets up its own document (the label's font and alignment, words wrapped, no
        // margin around the text), with the text set last: each change lays the text out again.
        document.clear();
        document.setDefaultFont(font());
        QTextOption option = document.defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        document.setTextWidth(width);
        document.setHtml(text());
    } else if (document.textWidth() != width) {
        document.setTextWidth(width);
    }
    return document;
}

int RichTextLine::extraWidth() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int RichTextLine::extraHeight() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int RichTextLine::heightForWidth(int width) const
{
    width = std::max(width, minimumWidth());
    const qreal textWidth = std::max(width - extraWidth(), 0);
    const Look now = look();
    if (m_heightsLook != now) {
        m_heightsLook = now;
        m_heights.clear();
    }
    qreal height = -1;
    for (const auto& [known, knownHeight] : std::as_const(m_heights)) {
        if (known == textWidth)
            height = knownHeight;
    }
    if (height < 0) {
        // The width it is drawn at is laid out once for both.
        const bool shown = textWidth == contentsRect().width() - 2 * margin();
        height = laidOut(shown ? m_shown : m_measured, textWidth).size().height();
        if (m_heights.size() == 4)
            m_heights.removeFirst();
        m_heights.append({textWidth, height});
    }
    return std::max(int(std::ceil(height)) + extraHeight(), minimumHeight());
}

QSize RichTextLine::sizeHint() const
{
    return minimumSizeHint();
}

QSize RichTextLine::minimumSizeHint() const
{
    return QSize(extraWidth(), fontMetrics().height() + extraHeight()).expandedTo(minimumSize());
}

void RichTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QTextDocument& document = laidOut(m_shown, box.width());
    qreal top = box.top();
    const qreal spare = box.height() - document.size().height();
    if (alignment() & Qt::AlignVCenter)
        top += std::max(spare / 2, 0.0);
    else if (alignment() & Qt::AlignBottom)
        top += std::max(spare, 0.0);
    // The colours a label draws its rich text in.
    QStyleOption option;
    option.initFrom(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    if (foregroundRole() != QPalette::Text && isEnabled())
        context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    const QRectF area = QRectF(box.left(), top, box.width(), box.height()).toAlignedRect();
    painter.translate(area.topLeft());
    painter.setClipRect(area.translated(-area.topLeft()));
    document.documentLayout()->draw(&painter, context);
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
