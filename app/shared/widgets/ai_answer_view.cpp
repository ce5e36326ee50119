/*
 * Turns answer HTML into text views whose tables and quotes are styled on the document itself.
 * makeRichAnswer parses the HTML, gives the body to a view and then runs styleAnswerDocument on
 * the result. makeRichAnswerBlocks does this for each block of an answer and puts table blocks
 * into a SidewaysTable, which scrolls sideways and sets its own height.
 */
#include "shared/widgets/ai_answer_view.h"

#include "core/html/answer_document.h"
#include "core/ui/safe_text_view.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace qv {

namespace {

// Walks the frame tree to its leaves, so tables nested in the cells of other tables get their
// borders too.
void styleFrames(QTextFrame* frame, const QColor& border)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(border);
            format.setBorderCollapse(true);
            format.setCellSpacing(0);
            format.setCellPadding(6);
            table->setFormat(format);
        }
        styleFrames(child, border);
    }
}

// In pixels: a table of 4 columns is at least 600 wide.
constexpr int columnWidth = 150;

// One table of an answer: as wide as the room it gets, or 150 per column when that is wider, and
// as high as the table.
class SidewaysTable : public QScrollArea {
public:
    SidewaysTable(SafeTextView* table, int columns, QWidget* parent)
        : QScrollArea(parent)
        , m_table(table)
        , m_minimumWidth(columns * columnWidth)
    {
        setObjectName(QStringLiteral("aiAnswerTable"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        // The area resizes its widget to fit, but not below this minimum; in a narrower box the
        // table scrolls instead of being squeezed.
        table->setMinimumWidth(m_minimumWidth);
        setWidget(table);
        fit(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fit(width());
    }

private:
    void fit(int available)
    {
        // For 3 columns the minimum is 450. With 300 available, the table is measured at 450 and
        // room for the scroll bar is added; with 600 it is measured at 600 and no bar is needed.
        const int inner = std::max(available, m_minimumWidth);
        const int bar = inner > available ? horizontalScrollBar()->sizeHint().height() : 0;
        // There is no vertical scroll bar, so too small a height would cut off rows. Setting the
        // height can cause another resize, but the result depends only on the width, so it
        // settles.
        setFixedHeight(m_table->heightForWidth(inner) + bar);
    }

    SafeTextView* m_table;
    int m_minimumWidth;
};

} // namespace

void styleAnswerDocument(QTextDocument* document, const QColor& ink, bool dark)
{
    QColor border = ink;
    border.setAlphaF(0.45);
    styleFrames(document->rootFrame(), border);
    const QColor tint = dark ? QColor(255, 255, 255, 28) : QColor(0x50, 0x99, 0xA7, 36);
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block without the property reads as 0, so ordinary paragraphs are skipped.
        if (block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) <= 0)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(tint);
        // setBlockFormat replaces the whole format of the block at the cursor, which is why the
        // tint is added to a copy of the existing one.
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

SafeTextView* makeRichAnswer(const QString& html, const QColor& ink, bool dark, QWidget* parent, int fontPixels)
{
    auto* view = new SafeTextView(parent);
    view->setObjectName(QStringLiteral("aiRichText"));
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QTextBrowser{background:transparent;border:none;color:%1;}").arg(ink.name()));
    // List bullets and numbers take the view's text colour, not the body's style.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, ink);
    view->setPalette(palette);
    view->setDefaultStyles({
        {QStringLiteral("body"), QStringLiteral("color:%1;font-size:%2px;").arg(ink.name()).arg(fontPixels)},
        {QStringLiteral("h1, h2, h3, h4, h5, h6, th"), QStringLiteral("font-weight:bold;")},
        {QStringLiteral("code, pre"), QStringLiteral("font-family:monospace;")},
    });
    const auto document = html::answerDocument(html);
    const html::Node* body = document->firstElement(QStringLiteral("body"));
    view->setSafeHtml(body ? body->innerHtml() : QString());
    // Has to follow setSafeHtml, since the borders and tints belong to the content just loaded.
    styleAnswerDocument(view->document(), ink, dark);
    return view;
}

QWidget* makeRichAnswerBlocks(const QString& text, const QColor& ink, bool dark, QWidget* parent, int fontPixels)
{
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("aiAnswerBlocks"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const html::AnswerBlock& block : html::answerBlocks(text)) {
        // Made without a parent: the scroll area or the layout adopts it right after.
        SafeTextView* view = makeRichAnswer(block.html, ink, dark, nullptr, fontPixels);
        if (block.columns > 0)
            layout->addWidget(new SidewaysTable(view, block.columns, column));
        else
            layout->addWidget(view);
    }
    return column;
}

} // namespace qv
