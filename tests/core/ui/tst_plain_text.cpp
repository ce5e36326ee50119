// Reply text on labels and in tooltips is shown as written.
#include "core/ui/plain_text.h"
#include "support/shown_text.h"

#include <QLabel>
#include <QAction>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTextAsWritten_data();
    void showsTextAsWritten();
};

void TestPlainText::showsTextAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("image") << u"<img src=\"/tmp/x.png\">"_s;
    QTest::newRow("bold") << u"<b>fett</b> & mehr"_s;
    QTest::newRow("qt marker") << u"<qt>Text"_s;
    QTest::newRow("entity") << u"a &lt; b"_s;
    QTest::newRow("two lines") << u"<i>eins</i>\nzwei"_s;
    QTest::newRow("plain") << u"nur Text"_s;
}

void TestPlainText::showsTextAsWritten()
{
    QFETCH(QString, text);
    QWidget parent;
    QLabel* label = plainLabel(text, &parent);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), text);
    QLabel reused;
    reused.setTextFormat(Qt::RichText);
    setPlainText(&reused, text);
    QCOMPARE(reused.textFormat(), Qt::PlainText);

    // A tooltip is read as rich text when it looks like markup: what it shows is the text itself.
    setPlainToolTip(&parent, text);
    QCOMPARE(test::shownToolTip(parent.toolTip()), text);
    QAction action;
    setPlainToolTip(&action, text);
    QCOMPARE(test::shownToolTip(action.toolTip()), text);
}

QTEST_MAIN(TestPlainText)
#include "tst_plain_text.moc"
