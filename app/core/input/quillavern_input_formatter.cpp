/*
 * Replaces a letter and the slash typed after it by an accented letter while the user edits a
 * field. The change signals lead to lineEdited or documentEdited, which describe the field as a
 * TextEditingValue, let formatEditUpdate decide, and write back just the one changed letter. The
 * event filter supplies what those signals do not tell: whether a composition is open and whether
 * the user caused the change. m_applying is set around the write, so that a change reported by the
 * write itself is not formatted again. Each install sets one of the three field pointers, and the
 * slots rely on that.
 */
#include "core/input/quillavern_input_formatter.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace qv {

namespace {

constexpr char16_t slash = u'/';

} // namespace

// Some results are keys themselves, which is how a second slash works: "e/" gives "é" and one more
// slash gives "ê". After a letter that is no key, such as "ö" or "ß", the slash stays as typed.
std::optional<QChar> QuillavernInputFormatter::accentedLetter(QChar letter)
{
    switch (letter.unicode()) {
    case u'a': return QChar(u'ä');
    case u'A': return QChar(u'Ä');
    case u'ä': return QChar(u'à');
    case u'Ä': return QChar(u'À');
    case u'o': return QChar(u'ö');
    case u'O': return QChar(u'Ö');
    case u'u': return QChar(u'ü');
    case u'U': return QChar(u'Ü');
    case u's': return QChar(u'ß');
    case u'S': return QChar(u'ẞ');
    case u'e': return QChar(u'é');
    case u'E': return QChar(u'É');
    case u'é': return QChar(u'ê');
    case u'É': return QChar(u'Ê');
    default: return std::nullopt;
    }
}

// The old value plays no part in the result, so the slots pass the same value twice.
TextEditingValue QuillavernInputFormatter::formatEditUpdate(const TextEditingValue&, const TextEditingValue& newValue)
{
    // Composed text is still provisional and belongs to the input method, so it is left alone
    // until committed.
    if (newValue.composing)
        return newValue;
    if (newValue.selectionBase != newValue.selectionExtent)
        return newValue;
    const int caret = newValue.selectionExtent;
    // Two characters are needed before the caret. With a caret of 0 or 1, the index caret - 2
    // below would be negative.
    if (caret <= 1 || caret > newValue.text.size())
        return newValue;
    if (newValue.text.at(caret - 1) != QChar(slash))
        return newValue;
    const auto letter = accentedLetter(newValue.text.at(caret - 2));
    if (!letter)
        return newValue;
    TextEditingValue result;
    result.text = newValue.text;
    // Two code units become one, so the caret moves back by one. "fu/" with the caret at 3 becomes
    // "fü" with the caret at 2.
    result.text.replace(caret - 2, 2, *letter);
    result.selectionBase = result.selectionExtent = caret - 1;
    result.composing = false;
    return result;
}

// The field becomes the parent, which deletes the formatter with the field and lets composing()
// find it as a direct child.
QuillavernInputFormatter::QuillavernInputFormatter(QWidget* field)
    : QObject(field)
{
    field->installEventFilter(this);
}

QuillavernInputFormatter* QuillavernInputFormatter::install(QLineEdit* field)
{
    auto* formatter = new QuillavernInputFormatter(field);
    formatter->m_line = field;
    // textEdited reports the user's edits only, never setText.
    connect(field, &QLineEdit::textEdited, formatter, &QuillavernInputFormatter::lineEdited);
    return formatter;
}

QuillavernInputFormatter* QuillavernInputFormatter::install(QTextEdit* field)
{
    auto* formatter = new QuillavernInputFormatter(field);
    formatter->m_textEdit = field;
    // Taken before the signal is connected, so the first change is compared with the content the
    // field already had.
    formatter->m_lastText = field->document()->toRawText();
    connect(field, &QTextEdit::textChanged, formatter, &QuillavernInputFormatter::documentEdited);
    return formatter;
}

QuillavernInputFormatter* QuillavernInputFormatter::install(QPlainTextEdit* field)
{
    auto* formatter = new QuillavernInputFormatter(field);
    formatter->m_plainEdit = field;
    formatter->m_lastText = field->document()->toRawText();
    connect(field, &QPlainTextEdit::textChanged, formatter, &QuillavernInputFormatter::documentEdited);
    return formatter;
}

bool QuillavernInputFormatter::composing(const QWidget* field)
{
    // A null field, or one without a formatter, counts as not composing.
    const auto* formatter = field ? field->findChild<QuillavernInputFormatter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return formatter && formatter->m_composing;
}

bool QuillavernInputFormatter::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees an event before the field handles it, so the flags are already set when the
    // resulting change signal arrives. It only takes notes and passes the event on.
    switch (event->type()) {
    case QEvent::InputMethod:
        // A commit comes with an empty preedit string, so composing is off before the committed
        // text is inserted, and that text can be formatted.
        m_composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        m_userEvent = true;
        break;
    case QEvent::KeyPress:
        m_userEvent = true;
        break;
    case QEvent::KeyRelease:
        // After this, a change made by the program is still recorded in m_lastText but not
        // formatted.
        m_userEvent = false;
        break;
    case QEvent::FocusOut:
        // Losing the focus ends any composition.
        m_composing = false;
        m_userEvent = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void QuillavernInputFormatter::lineEdited()
{
    if (m_applying)
        return;
    QLineEdit* field = m_line;
    TextEditingValue value;
    value.text = field->text();
    value.selectionExtent = field->cursorPosition();
    // The anchor is the end of the selection where the caret is not. With units 2 to 5 selected, a
    // caret at 2 gives the base 5 and a caret at 5 gives the base 2.
    value.selectionBase = field->hasSelectedText()
        ? (field->selectionStart() == value.selectionExtent ? field->selectionEnd() : field->selectionStart())
        : value.selectionExtent;
    value.composing = m_composing;
    const TextEditingValue formatted = formatEditUpdate(value, value);
    if (formatted == value)
        return;
    const int caret = value.selectionExtent;
    m_applying = true;
    // Replaced through the field's own editing, so that undo takes the letter back.
    field->setSelection(caret - 2, 2);
    // The new letter stands where the old one stood: for "fu/" with the caret at 3, that is index
    // 1 of the formatted text.
    field->insert(QString(formatted.text.at(caret - 2)));
    field->setCursorPosition(formatted.selectionExtent);
    m_applying = false;
}

void QuillavernInputFormatter::documentEdited()
{
    if (m_applying)
        return;
    // The raw text has one code unit for each cursor position, so the caret can be used as an
    // index into it.
    QTextDocument* document = m_textEdit ? m_textEdit->document() : m_plainEdit->document();
    QString text = document->toRawText();
    // A change of the input method's composition alone also reports a change; only edits count.
    const bool edited = text != m_lastText;
    // Stored before the early return, so that changes by the program also move the baseline and a
    // later composition update is not mistaken for an edit.
    m_lastText = text;
    if (!edited || !m_userEvent)
        return;
    const QTextCursor cursor = m_textEdit ? m_textEdit->textCursor() : m_plainEdit->textCursor();
    TextEditingValue value;
    value.text = std::move(text);
    value.selectionBase = cursor.anchor();
    value.selectionExtent = cursor.position();
    value.composing = m_composing;
    const TextEditingValue formatted = formatEditUpdate(value, value);
    if (formatted == value)
        return;
    const int caret = value.selectionExtent;
    m_applying = true;
    // Works on a cursor of its own, with the letter and the slash selected, so that the insertion
    // replaces both.
    QTextCursor edit(document);
    edit.setPosition(caret - 2);
    edit.setPosition(caret, QTextCursor::KeepAnchor);
    // Keeps the character format of the letter that is replaced.
    edit.insertText(QString(formatted.text.at(caret - 2)));
    // The field's caret followed the removal and stands after the new letter.
    m_lastText = document->toRawText();
    m_applying = false;
}

} // namespace qv
