/*
 * Builds the read-only view of an answer's HTML and styles what the HTML alone does not settle.
 * makeRichAnswer sets colours and default styles, loads the body's content, then has
 * styleAnswerDocument walk the finished document to draw table borders and tint quotes. That walk
 * changes only tables and blocks already present, so it has to follow the loading of the text.
 */
#include "features/study/ai_tutor/screens/ai_answer_view.h"

#include "core/html/answer_document.h"
#include "core/ui/safe_text_view.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace qv {

namespace {

void styleFrames(QTextFrame* frame, const QColor& border)
{
    // Tables can sit inside other frames or in table cells, hence the recursion into each child,
    // table or not.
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

} // namespace

void styleAnswerDocument(QTextDocument* document, const QColor& ink, bool dark)
{
    QColor border = ink;
    border.setAlphaF(0.45);
    styleFrames(document->rootFrame(), border);
    // Both tints are translucent, about 11% white (28 of 255) or 14% teal (36 of 255), so the
    // bubble's colour shows through.
    const QColor tint = dark ? QColor(255, 255, 255, 28) : QColor(0x50, 0x99, 0xA7, 36);
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) <= 0)
            continue;
        // setBlockFormat replaces the whole format, so a copy of the current one is changed; a
        // fresh format would lose indents and the quote level.
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(tint);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

SafeTextView* makeRichAnswer(const QString& html, const QColor& ink, bool dark, QWidget* parent)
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
        {QStringLiteral("body"), QStringLiteral("color:%1;font-size:17px;").arg(ink.name())},
        {QStringLiteral("h1, h2, h3, h4, h5, h6, th"), QStringLiteral("font-weight:bold;")},
        {QStringLiteral("code, pre"), QStringLiteral("font-family:monospace;")},
    });
    const auto document = html::answerDocument(html);
    const html::Node* body = document->firstElement(QStringLiteral("body"));
    // Only the inside of the body is passed on; without a body element the view stays empty.
    view->setSafeHtml(body ? body->innerHtml() : QString());
    styleAnswerDocument(view->document(), ink, dark);
    return view;
}

} // namespace qv
