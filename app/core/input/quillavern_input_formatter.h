#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace qv {

// The content of a text field as the formatter sees it; positions in UTF-16 code units.
struct TextEditingValue {
    QString text;
    int selectionBase = 0;   // the anchor of the selection
    int selectionExtent = 0; // the caret
    // The input method is composing text that is not empty.
    bool composing = false;

    bool operator==(const TextEditingValue&) const = default;
};

// Lets the user type German and French letters on any keyboard: a letter followed by "/" becomes
// its accented letter ("u/" gives "ü", "a//" gives "à"). Installed on a field, it formats every
// edit that the user makes by typing or through the input method.
class QuillavernInputFormatter : public QObject {
    Q_OBJECT
public:
    // The content to show after an edit from `oldValue` to `newValue`: `newValue` itself, or with
    // the letter and "/" before the caret replaced by the table's letter and the caret after it.
    static TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue);
    // What `letter` followed by "/" becomes, if it is a key of the table.
    static std::optional<QChar> accentedLetter(QChar letter);

    // Installs the formatter on a field; it belongs to the field.
    static QuillavernInputFormatter* install(QLineEdit* field);
    static QuillavernInputFormatter* install(QTextEdit* field);
    static QuillavernInputFormatter* install(QPlainTextEdit* field);
    // The input method composes text in `field`, a field the formatter is installed on.
    static bool composing(const QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QuillavernInputFormatter(QWidget* field);
    void lineEdited();
    void documentEdited();

    QLineEdit* m_line = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QPlainTextEdit* m_plainEdit = nullptr;
    // The text edits' content after the last change, to tell edits from composition updates.
    QString m_lastText;
    bool m_composing = false;
    // A key press or input-method event is being handled, so a change of the document is the user's.
    bool m_userEvent = false;
    bool m_applying = false;
};

} // namespace qv
