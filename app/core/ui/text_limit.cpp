/*
 * Keeps input fields within a length and their counters current, and shortens long texts for
 * labels. Both field functions also count once at the start, for text already in the field.
 */
#include "core/ui/text_limit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace qv {

namespace {

constexpr qsizetype kMaxLabelText = 4000;

void count(QLabel* counter, int length, int maxLength)
{
    if (counter)
        counter->setText(QStringLiteral("%1/%2").arg(length).arg(maxLength));
}

} // namespace

void limitPlainText(QPlainTextEdit* field, int maxLength, QLabel* counter)
{
    auto apply = [field, maxLength, counter] {
        const QString text = field->toPlainText();
        if (text.size() > maxLength) {
            // Without the block setPlainText() would emit textChanged and call this again from
            // within.
            const QSignalBlocker block(field);
            field->setPlainText(text.left(maxLength));
            field->moveCursor(QTextCursor::End);
        }
        // `text` is still the uncut copy, hence the minimum: 120 characters against a limit of 100
        // show 100/100.
        count(counter, int(std::min<qsizetype>(text.size(), maxLength)), maxLength);
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, field, apply);
    apply();
}

void limitLine(QLineEdit* field, int maxLength, QLabel* counter)
{
    field->setMaxLength(maxLength);
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [counter, maxLength](const QString& text) { count(counter, int(text.size()), maxLength); });
    count(counter, int(field->text().size()), maxLength);
}

QString labelText(const QString& text)
{
    if (text.size() <= kMaxLabelText)
        return text;
    // If the unit at index 3999 opens a pair, the cut moves to 3999 and the whole pair goes.
    qsizetype cut = kMaxLabelText;
    // Never between the halves of a surrogate pair.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace qv
