/*
 * Draws an on-screen keyboard for a language's characters and inserts a pressed key into a text
 * field. The widget makes one button for each key of the language's layout and places them by hand
 * on resize, with no Qt layout; a press only emits keyPressed. The two insertCharacter() functions
 * do the editing for single-line and multi-line fields, leaving the text rules to
 * answers::applyKey().
 */
#include "features/study/flashcard/screens/character_keyboard.h"

#include "core/input/quillavern_input_formatter.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

constexpr int kMaxWidth = 820;
constexpr int kSpacing = 4;

} // namespace

CharacterKeyboard::CharacterKeyboard(const QString& language, bool wide, QWidget* parent)
    : QWidget(parent), m_language(language), m_wide(wide)
{
    setObjectName(u"characterKeyboard"_s);
    // Neither the keyboard nor its keys take the focus, so a press leaves it, and the cursor, in
    // the answer field.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (const QStringList& row : answers::keyboardLayout(language)) {
        QList<QToolButton*> buttons;
        for (const QString& key : row) {
            auto* button = new QToolButton(this);
            button->setText(key);
            button->setObjectName(u"characterKey"_s);
            button->setFocusPolicy(Qt::NoFocus);
            QFont font = button->font();
            font.setPixelSize(key.size() == 1 ? 22 : 13);
            button->setFont(font);
            connect(button, &QToolButton::clicked, this, [this, key] { Q_EMIT keyPressed(key); });
            buttons << button;
            m_keys << button;
        }
        m_rows << buttons;
    }
    setColours(Qt::black, Qt::gray);
}

// Narrow keyboards break rows of eight or more keys into lines of seven: 10 keys become 7 and 3.
// Arabic rows stay whole. heightForWidth() and arrange() must both use this, or the height would
// not match the lines drawn.
int CharacterKeyboard::keysPerLine(const QString& language, bool wide, int keyCount)
{
    if (!wide && language != u"Arabic"_s && keyCount >= 8)
        return 7;
    return keyCount;
}

void CharacterKeyboard::setKeysEnabled(bool enabled)
{
    for (auto* key : m_keys)
        key->setEnabled(enabled);
}

void CharacterKeyboard::setColours(const QColor& text, const QColor& border)
{
    const QString sheet =
        u"QToolButton#characterKey { color:%1; border:1px solid %2; border-radius:6px; background:transparent; }"_s
        u"QToolButton#characterKey:disabled { color:%2; }"_s.arg(text.name(), border.name());
    // Restyling every key is costly: only a changed sheet is set.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

int CharacterKeyboard::keyHeight() const { return (!m_wide && m_language != u"Arabic"_s) ? 38 : 44; }

QSize CharacterKeyboard::sizeHint() const { return {kMaxWidth, heightForWidth(kMaxWidth)}; }

// The width is ignored, since the line count depends only on the keys. Narrow and not Arabic, rows
// of 10 and 6 keys give 2 + 1 lines: 3 * 38 + 2 * 4 = 122 pixels.
int CharacterKeyboard::heightForWidth(int) const
{
    int lines = 0;
    for (const auto& row : m_rows) {
        const int perLine = keysPerLine(m_language, m_wide, int(row.size()));
        lines += (int(row.size()) + perLine - 1) / perLine;
    }
    return lines * keyHeight() + std::max(0, lines - 1) * kSpacing;
}

void CharacterKeyboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

void CharacterKeyboard::arrange(int available)
{
    // Arabic uses the full width; other languages stop at 820 and are centred, so 1000 available
    // pixels leave 90 on each side.
    const int width = m_language == u"Arabic"_s ? available : std::min(available, kMaxWidth);
    const int left = (available - width) / 2;
    int y = 0;
    for (const auto& row : m_rows) {
        const int perLine = keysPerLine(m_language, m_wide, int(row.size()));
        // Sized for a full line, so the keys of a shorter last line keep the same width. Ten keys
        // in 820 pixels get (820 - 36) / 10 = 78 each. The minimum of 16 can make a line wider
        // than the space.
        const int keyWidth = std::max(16, (width - (perLine - 1) * kSpacing) / std::max(1, perLine));
        for (int start = 0; start < row.size(); start += perLine) {
            const int inLine = std::min<int>(perLine, int(row.size()) - start);
            const int lineWidth = inLine * keyWidth + (inLine - 1) * kSpacing;
            // Right-to-left languages start their rows at the right.
            const bool rtl = m_language == u"Arabic"_s;
            int x = left + (width - lineWidth) / 2;
            for (int i = 0; i < inLine; ++i) {
                // Only the order within a line is mirrored: the line's first key lands at its
                // right end.
                QToolButton* key = row.at(start + (rtl ? inLine - 1 - i : i));
                key->setGeometry(x, y, keyWidth, keyHeight());
                QFont font = key->font();
                const int base = key->text().size() == 1 ? 22 : 13;
                // Shrinks the font for long labels, allowing 14 pixels of margin and 10/16 of the
                // font size per character. Three characters on a 30-pixel key give 16 * 16 / 30 =
                // 8, one on a 24-pixel key gives 16. The margin never exceeds the key, which is at
                // least 16 wide.
                const int fits = std::max(8, (keyWidth - 14) * 16 / (10 * std::max<int>(1, int(key->text().size()))));
                font.setPixelSize(std::min(base, fits));
                key->setFont(font);
                x += keyWidth + kSpacing;
            }
            y += keyHeight() + kSpacing;
        }
    }
}

// Returns true only when the field was changed. A field in the middle of an input-method
// composition is refused, as replacing its text would disturb the composition.
bool insertCharacter(QLineEdit* field, const QString& key)
{
    if (!field || field->isReadOnly() || QuillavernInputFormatter::composing(field))
        return false;
    answers::KeyTarget target;
    target.text = field->text();
    if (field->hasSelectedText()) {
        target.selectionStart = field->selectionStart();
        target.selectionEnd = field->selectionEnd();
    } else {
        // QLineEdit reports a selection start of -1 when nothing is selected, so the cursor stands
        // in as an empty selection.
        target.selectionStart = target.selectionEnd = field->cursorPosition();
    }
    const auto result = answers::applyKey(target, key);
    if (!result)
        return false;
    field->setText(result->text);
    // Must follow setText(), which moves the cursor to the end.
    field->setCursorPosition(result->selectionStart);
    if (!field->hasFocus())
        field->setFocus(Qt::OtherFocusReason);
    return true;
}

bool insertCharacter(QPlainTextEdit* field, const QString& key)
{
    if (!field || field->isReadOnly() || QuillavernInputFormatter::composing(field))
        return false;
    QTextCursor cursor = field->textCursor();
    answers::KeyTarget target;
    target.text = field->toPlainText();
    // Without a selection both ends equal the cursor position, so no separate case is needed here.
    target.selectionStart = cursor.selectionStart();
    target.selectionEnd = cursor.selectionEnd();
    const auto result = answers::applyKey(target, key);
    if (!result)
        return false;
    field->setPlainText(result->text);
    // Fetched again because setPlainText() replaced the document's content and reset the cursor.
    cursor = field->textCursor();
    cursor.setPosition(result->selectionStart);
    field->setTextCursor(cursor);
    if (!field->hasFocus())
        field->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace qv
