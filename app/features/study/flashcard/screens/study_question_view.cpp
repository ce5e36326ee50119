/*
 * Shows a card's question in one of two ways, chosen afresh on each call: a character format on
 * inserted plain text, or default body styles set before the HTML is loaded. The card variant only
 * picks the font size and passes the rest on.
 */
#include "features/study/flashcard/screens/study_question_view.h"

#include "features/study/flashcard/answers/question_text.h"

#include <QTextCharFormat>

using namespace Qt::StringLiterals;

namespace qv {

StudyQuestionView::StudyQuestionView(QWidget* parent) : SafeTextView(parent)
{
    setObjectName(u"studyQuestion"_s);
    setAlignment(Qt::AlignHCenter);
}

void StudyQuestionView::setQuestion(const QString& text, const QColor& colour, bool dark, int fontSize, bool html)
{
    m_html = html || answers::looksLikeHtml(text);
    if (!m_html) {
        // Empties the default style sheet, so that body rules set for an earlier HTML question do
        // not outlast it.
        document()->setDefaultStyleSheet({});
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setProperty(QTextFormat::FontPixelSize, fontSize);
        format.setForeground(colour);
        setAlignment(Qt::AlignHCenter);
        setPlainContent(text, format);
        return;
    }
    setDefaultStyles({{u"body"_s, u"text-align:center; font-weight:bold; font-size:%1px; color:%2; margin:0; padding:0"_s
                                      .arg(fontSize)
                                      .arg(colour.name())}});
    setSafeHtml(dark ? answers::darkQuestionHtml(text) : text);
    setAlignment(Qt::AlignHCenter);
}

void StudyQuestionView::setCardQuestion(const QString& text, const QColor& colour, bool dark, bool wide, bool html)
{
    setQuestion(text, colour, dark, wide ? 26 : 22, html);
}

} // namespace qv
