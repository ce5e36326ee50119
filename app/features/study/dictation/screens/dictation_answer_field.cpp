/*
 * A plain text editor that fixes its own height to its text and offers key events to an outside
 * handler first. Changes of the document's size and of the widget's size both lead to fitHeight,
 * which turns a line count into pixels through heightForLines. The size hints use the same
 * conversion, so a layout and the field agree on the height.
 */
#include "features/study/dictation/screens/dictation_answer_field.h"

#include "core/input/quillavern_input_formatter.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
constexpr int minimumLines = 3;
}

DictationAnswerField::DictationAnswerField(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    // The field grows to show its lines, so it needs no scroll bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QuillavernInputFormatter::install(this);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    fitHeight();
}

void DictationAnswerField::setRightToLeft(bool rightToLeft)
{
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // defaultTextOption() returns a copy, which has to be set back to take effect.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

int DictationAnswerField::heightForLines(int lines) const
{
    // With a line spacing of 20, a document margin of 4, a frame of 1 and no contents margins,
    // three lines need 60 + 8 + 2 = 70 pixels.
    const int frame = 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
    const int margins = int(std::ceil(2 * document()->documentMargin()));
    return lines * fontMetrics().lineSpacing() + margins + frame;
}

QSize DictationAnswerField::sizeHint() const
{
    const int lines = std::max(minimumLines, int(std::ceil(document()->size().height())));
    return {QPlainTextEdit::sizeHint().width(), heightForLines(lines)};
}

QSize DictationAnswerField::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightForLines(minimumLines)};
}

void DictationAnswerField::fitHeight()
{
    // The plain text layout measures the document in lines.
    const int lines = std::max(minimumLines, int(std::ceil(document()->size().height())));
    const int height = heightForLines(lines);
    // setFixedHeight leads back here through resizeEvent; the comparison ends that cycle.
    if (height != this->height())
        setFixedHeight(height);
}

void DictationAnswerField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void DictationAnswerField::keyPressEvent(QKeyEvent* event)
{
    // Calling an empty std::function throws, so it is tested first. The same handler gets
    // releases, and must tell them apart by the event's type.
    if (keyHandler && keyHandler(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DictationAnswerField::keyReleaseEvent(QKeyEvent* event)
{
    if (keyHandler && keyHandler(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void DictationAnswerField::inputMethodEvent(QInputMethodEvent* event)
{
    // Set before the base class handles the event, so code run by its signals sees the new state.
    // A commit without preedit text ends the composition.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace qv
