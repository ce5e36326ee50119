/*
 * Checks the formatter that turns a letter followed by / into another letter, first as a pure
 * function on text and caret, then installed on three kinds of text field. The field tests type
 * keys or send input method events and read content and caret back through Field, and most of them
 * run the same rows on QLineEdit, QTextEdit and QPlainTextEdit. Text set by the program and text
 * still being composed must pass unchanged.
 */
#include "core/input/quillavern_input_formatter.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

using namespace qv;

namespace {

// One of the three kinds of field, with the formatter installed.
struct Field {
    // `line`, `text` and `plain` are typed views of the one widget that `widget` owns; exactly one
    // of them is set. Any kind other than line and text gives a QPlainTextEdit.
    explicit Field(const QString& kind)
    {
        if (kind == QLatin1String("line")) {
            line = new QLineEdit;
            widget.reset(line);
            QuillavernInputFormatter::install(line);
        } else if (kind == QLatin1String("text")) {
            text = new QTextEdit;
            widget.reset(text);
            QuillavernInputFormatter::install(text);
        } else {
            plain = new QPlainTextEdit;
            widget.reset(plain);
            QuillavernInputFormatter::install(plain);
        }
        widget->show();
        widget->setFocus();
    }

    QString content() const
    {
        if (line)
            return line->text();
        return text ? text->toPlainText() : plain->toPlainText();
    }

    int caret() const
    {
        if (line)
            return line->cursorPosition();
        return text ? text->textCursor().position() : plain->textCursor().position();
    }

    // setPlainText() leaves the cursor at the start, while QLineEdit::setText() moves it to the
    // end. The caret is moved so that a / committed next lands behind the text in all three
    // fields.
    void setContent(const QString& value)
    {
        if (line) {
            line->setText(value);
        } else if (text) {
            text->setPlainText(value);
            text->moveCursor(QTextCursor::End);
        } else {
            plain->setPlainText(value);
            plain->moveCursor(QTextCursor::End);
        }
    }

    // The input method commits `commit` while it shows `preedit` (empty: the composition ends).
    void inputMethod(const QString& commit, const QString& preedit)
    {
        // One event carries both parts: the commit string is inserted for good and the preedit is
        // shown as still composing. sendEvent() delivers it at once without taking ownership, so
        // it may live on the stack and the content can be read right after.
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(widget.get(), &event);
    }

    std::unique_ptr<QWidget> widget;
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;
};

const QStringList kinds{QStringLiteral("line"), QStringLiteral("text"), QStringLiteral("plain")};

} // namespace

class InputFormatterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data()
    {
        QTest::addColumn<QString>("text");
        // `base` is where the selection starts and `extent` where the caret is; equal values mean
        // no selection. Positions are UTF-16 code units.
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("extent");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");

        QTest::newRow("u/") << QStringLiteral("u/") << 2 << 2 << false << QStringLiteral("ü") << 1;
        // Caret 3 stands behind the slash. u/ shrinks from two units to one, so the caret moves to
        // 2 and the ll behind it is untouched.
        QTest::newRow("inside a word") << QStringLiteral("Mu/ll") << 3 << 3 << false << QStringLiteral("Müll") << 2;
        QTest::newRow("capital Eszett") << QStringLiteral("S/") << 2 << 2 << false << QStringLiteral("ẞ") << 1;
        // The result of one step is itself a key: a/ gives ä, and a further / gives à.
        QTest::newRow("ä/ moves on") << QStringLiteral("ä/") << 2 << 2 << false << QStringLiteral("à") << 1;
        QTest::newRow("Ä/ moves on") << QStringLiteral("Ä/") << 2 << 2 << false << QStringLiteral("À") << 1;
        QTest::newRow("é/ moves on") << QStringLiteral("é/") << 2 << 2 << false << QStringLiteral("ê") << 1;
        QTest::newRow("É/ moves on") << QStringLiteral("É/") << 2 << 2 << false << QStringLiteral("Ê") << 1;
        QTest::newRow("not in the table") << QStringLiteral("x/") << 2 << 2 << false << QStringLiteral("x/") << 2;
        // ß comes from s/ but leads no further, so another slash stays as typed.
        QTest::newRow("ß/ is not a key") << QStringLiteral("ß/") << 2 << 2 << false << QStringLiteral("ß/") << 2;
        QTest::newRow("slash first") << QStringLiteral("/") << 1 << 1 << false << QStringLiteral("/") << 1;
        QTest::newRow("caret not after the slash")
            << QStringLiteral("u/x") << 3 << 3 << false << QStringLiteral("u/x") << 3;
        // A caret of 3 in a text of length 2 is out of range; the value comes back as it was,
        // caret included.
        QTest::newRow("caret beyond the text") << QStringLiteral("u/") << 3 << 3 << false << QStringLiteral("u/") << 3;
        QTest::newRow("selected range") << QStringLiteral("u/") << 0 << 2 << false << QStringLiteral("u/") << 2;
        QTest::newRow("composing") << QStringLiteral("u/") << 2 << 2 << true << QStringLiteral("u/") << 2;
        // A letter outside the basic plane is two code units; its low half is not a key.
        QTest::newRow("surrogate pair") << QStringLiteral("𝐮/") << 3 << 3 << false << QStringLiteral("𝐮/") << 3;
    }

    void format()
    {
        QFETCH(QString, text);
        QFETCH(int, base);
        QFETCH(int, extent);
        QFETCH(bool, composing);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);
        const TextEditingValue value{text, base, extent, composing};
        const TextEditingValue result = QuillavernInputFormatter::formatEditUpdate(value, value);
        QCOMPARE(result.text, expected);
        QCOMPARE(result.selectionExtent, expectedCaret);
        // A replacement leaves a plain caret and ends composing. An unchanged value has to keep
        // its base too, such as 0 in the row with the selected range.
        if (result.text != text) {
            QCOMPARE(result.selectionBase, expectedCaret);
            QVERIFY(!result.composing);
        } else {
            QCOMPARE(result.selectionBase, base);
        }
    }

    void typing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        for (const QString& kind : kinds) {
            // addRow() builds the row name at run time, such as "line u then /", and returns the
            // row so that << can fill it.
            const auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s %s", qPrintable(kind), name); };
            row("u then /") << kind << QStringLiteral("u/") << QStringLiteral("ü") << 1;
            row("a / /") << kind << QStringLiteral("a//") << QStringLiteral("à") << 1;
            row("e / /") << kind << QStringLiteral("e//") << QStringLiteral("ê") << 1;
            row("x then /") << kind << QStringLiteral("x/") << QStringLiteral("x/") << 2;
            row("slash first") << kind << QStringLiteral("/u") << QStringLiteral("/u") << 2;
            // Two replacements in one word: Gru/ becomes Grü, Grüs/ becomes Grüß, then e brings
            // the caret to 5.
            row("a word") << kind << QStringLiteral("Gru/s/e") << QStringLiteral("Grüße") << 5;
            row("S then /") << kind << QStringLiteral("S/") << QStringLiteral("ẞ") << 1;
        }
    }

    void typing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        Field field(kind);
        // The keys arrive one by one and the formatter acts after each, which is what lets a//
        // pass through ä to à.
        QTest::keyClicks(field.widget.get(), keys);
        QCOMPARE(field.content(), expected);
        QCOMPARE(field.caret(), caret);
    }

    void inputMethodComposition_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : kinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void inputMethodComposition()
    {
        QFETCH(QString, kind);
        Field field(kind);
        QTest::keyClicks(field.widget.get(), QStringLiteral("u"));
        // "/" committed while the input method is still composing stays as typed.
        field.inputMethod(QStringLiteral("/"), QStringLiteral("ni"));
        QCOMPARE(field.content(), QStringLiteral("u/"));
        // Ending the composition commits nothing new, so the u/ already there is not formatted
        // late.
        field.inputMethod(QString(), QString());
        QCOMPARE(field.content(), QStringLiteral("u/"));

        // Once the composition has ended, a committed "/" is formatted like a typed one.
        field.setContent(QStringLiteral("o"));
        field.inputMethod(QStringLiteral("/"), QString());
        QCOMPARE(field.content(), QStringLiteral("ö"));
    }

    void contentSetByTheProgramIsLeftAlone_data()
    {
        inputMethodComposition_data();
    }

    void contentSetByTheProgramIsLeftAlone()
    {
        QFETCH(QString, kind);
        Field field(kind);
        // The caret stands behind u/, just as after typing, so only the way the text arrived keeps
        // it from becoming ü.
        field.setContent(QStringLiteral("u/"));
        QCOMPARE(field.content(), QStringLiteral("u/"));
    }

    void undoTakesTheLetterBack()
    {
        Field field(QStringLiteral("line"));
        QTest::keyClicks(field.widget.get(), QStringLiteral("u/"));
        QCOMPARE(field.content(), QStringLiteral("ü"));
        field.line->undo();
        // One undo must leave something other than ü; which text comes back is not fixed here.
        QVERIFY(field.content() != QStringLiteral("ü"));
    }
};

QTEST_MAIN(InputFormatterTest)
#include "tst_input_formatter.moc"
