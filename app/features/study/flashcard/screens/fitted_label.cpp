#include "features/study/flashcard/screens/fitted_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace qv::cardview {

FittedLabel::Look FittedLabel::look() const
{
    return {text(), font(), wordWrap(), textFormat(), margin(), indent(), contentsMargins(), alignment(),
            textInteractionFlags(), minimumSize(), frameWidth()};
}

void FittedLabel::follow() const
{
    const Look now = look();
    if (m_look != now) {
        m_look = now;
        m_heights.clear();
        m_document.reset();
        m_hints.reset();
    }
}

bool FittedLabel::measuresItself() const
{
    // The label measures such a text in a document of its own (an empty one it measures as a
    // line); no margin or indent is added.
    return textFormat() == Qt::PlainText && wordWrap() && !text().isEmpty() &&
           (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) && margin() == 0 &&
           (indent() == 0 || (indent() < 0 && frameWidth() == 0)) && pixmap().isNull();
}

QSize FittedLabel::measured(int width) const
{
    if (!m_document) {
        // As the label sets up its document: its font, no margin around the text, the label's
        // alignment with words wrapped, and the cursor its selection draws.
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(font());
        document->setDocumentMargin(0);
        QTextOption option = document->defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        document->setDefaultTextOption(option);
        document->setPlainText(text());
        // Its blocks keep their glyphs: each width a pass asks for breaks the lines again, and
        // would shape the text again too.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        m_document = std::move(document);
    }
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QMargins margins = contentsMargins();
    const int extraWidth = margins.left() + margins.right();
    QSizeF size;
    if (width >= 0) {
        m_document->setTextWidth(std::max(width - extraWidth, 0));
        size = m_document->size();
    } else {
        m_document->adjustSize();
        size = m_document->size();
    }
    return QSize(int(std::ceil(size.width())) + extraWidth,
                 int(std::ceil(size.height())) + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSize FittedLabel::sizeHint() const
{
    if (!measuresItself())
        return QLabel::sizeHint();
    (void)minimumSizeHint();
    return m_hints->first;
}

QSize FittedLabel::minimumSizeHint() const
{
    if (!measuresItself())
        return QLabel::minimumSizeHint();
    ensurePolished();
    follow();
    if (!m_hints) {
        // As wide as the text wants; one line high, and as narrow as its longest word.
        const QSize hint = measured(-1);
        QSize minimum(measured(0).width(), measured(QWIDGETSIZE_MAX).height());
        minimum.setHeight(std::min(minimum.height(), hint.height()));
        m_hints = {hint, minimum};
    }
    return m_hints->second;
}

int FittedLabel::heightForWidth(int width) const
{
    follow();
    // A pass asks for a few widths in turn (the label's own, its row's minimum).
    for (const auto& [known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int height = measuresItself() ? measured(width).height() : QLabel::heightForWidth(width);
    if (m_heights.size() == 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

RichTextLine::RichTextLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

RichTextLine::Look RichTextLine::look() const
{
    return {text(), font(), alignment()};
}

QTextDocument& RichTextLine::laidOut(Layout& layout, qreal width) const
{
    const Look now = look();
    if (!layout.document || layout.look != now) {
        layout.look = now;
        // As a label sets up its own document (the label's font and alignment, words wrapped, no
        // margin around the text), with the text set last. A new document has no layout until it
        // is asked for: its blocks keep their glyphs once laid out, or each drawing would shape
        // the text again.
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        document->setDocumentMargin(0);
        document->setDefaultFont(font());
        QTextOption option = document->defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        document->setDefaultTextOption(option);
        document->setTextWidth(width);
        document->setHtml(text());
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        document->documentLayout();
        layout.document = std::move(document);
    } else if (layout.document->textWidth() != width) {
        layout.document->setTextWidth(width);
    }
    return *layout.document;
}

qreal RichTextLine::shownWidth() const
{
    return contentsRect().width() - 2 * margin();
}

bool RichTextLine::fitsOneLine(qreal width) const
{
    // Only once the line stands where it is drawn: its layout there is made for the drawing anyway.
    if (!isVisible() || shownWidth() <= 0)
        return false;
    const QTextDocument& shown = laidOut(m_shown, shownWidth());
    const QTextBlock block = shown.begin();
    return shown.blockCount() == 1 && block.layout()->lineCount() == 1 && width >= shown.idealWidth();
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
        if (textWidth == shownWidth())
            height = laidOut(m_shown, textWidth).size().height();
        else if (fitsOneLine(textWidth))
            height = m_shown.document->size().height();
        else
            height = laidOut(m_measured, textWidth).size().height();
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
