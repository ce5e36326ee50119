// A label of at most a few lines: short texts stay whole, longer ones end in an ellipsis on the
// last line allowed, and the cut follows the width the label gets.
#include "core/ui/line_limited_label.h"
#include "core/ui/plain_text.h"

#include <QFontMetrics>
#include <QtTest>

using namespace qv;

namespace {

// Counts with the class's own linesOf(), at the font and width limited() is given, so both judge a
// line alike.
int linesOf(const QString& text, const QFont& font, int width)
{
    return LineLimitedLabel::linesOf(text, font, width).count;
}

} // namespace

class LineLimitedLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void limitsTheLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("cut");
        // 7 characters, then 40 groups of 4 joined by 39 separators: 206 in all, far more than two
        // lines of twenty wide characters hold.
        const QString meanings = QStringLiteral("noun · ") + QStringList(40, QStringLiteral("房子；家")).join(QStringLiteral("；"));
        QTest::newRow("short") << QStringLiteral("noun · 房子；家") << 2 << false;
        QTest::newRow("long, two lines") << meanings << 2 << true;
        QTest::newRow("long, one line") << meanings << 1 << true;
        // Without a blank to break at, the two lines are reached only if the wrap may split a
        // word.
        QTest::newRow("long words without blanks") << QString(300, QLatin1Char('x')) << 2 << true;
    }

    void limitsTheLines()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(bool, cut);
        const QFont font;
        // Measured in the default font, so the rows hold whatever font the machine has.
        const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("房")) * 20;
        const QString shown = LineLimitedLabel::limited(text, font, width, maxLines);
        QCOMPARE(shown != text, cut);
        QVERIFY(linesOf(shown, font, width) <= maxLines);
        if (cut) {
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QCOMPARE(linesOf(shown, font, width), maxLines); // the lines allowed are used
        }
    }

    void followsItsWidth()
    {
        const QString text = QStringList(60, QStringLiteral("Haus")).join(QLatin1Char(' '));
        LineLimitedLabel label(text, 2);
        // A hidden widget gets its resize event only with show(), so the cut text is read after
        // that.
        label.resize(200, 100);
        label.show();
        QVERIFY(label.wordWrap());
        const QString narrow = label.text();
        QVERIFY(narrow.endsWith(QChar(0x2026)));
        label.resize(400, 100);
        // More text at double the width shows that the cut starts from the full text again, not
        // from the one already shortened.
        QVERIFY(label.text().size() > narrow.size());
        QCOMPARE(label.fullText(), text);
        QCOMPARE(label.toolTip(), plainToolTip(text));
    }
};

QTEST_MAIN(LineLimitedLabelTest)
#include "tst_line_limited_label.moc"
