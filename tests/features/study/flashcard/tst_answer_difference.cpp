/*
 * Checks how a typed flashcard answer is compared with the accepted ones: which characters get
 * marked, which accepted answer is chosen, and how the result appears as rich text. Expected
 * results come partly from hand-written tables and partly from a simple reference alignment that
 * random texts are run through. Piece lists are mostly flattened to bracketed strings so that a
 * failure can be read directly. Later tests go through whole cards built from JSON, covering
 * superlatives, the feedback line and the conditions for showing it, and the last one puts a time
 * bound on the longest input.
 */
#include "features/study/answer_cards.h"

#include "features/study/flashcard/answers/answer_difference.h"

#include <QColor>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <limits>

using namespace qv;
using namespace qv::answers;
using namespace qv::testing;
using namespace Qt::StringLiterals;

namespace {

// Marked pieces in brackets, one bracket pair per piece.
QString render(const QList<DifferencePiece>& pieces)
{
    // Neighbouring marked pieces keep separate brackets, so "[…][…]" and "[……]" differ and the
    // tests also pin how the marks are split into pieces.
    QString text;
    for (const DifferencePiece& piece : pieces)
        text += piece.marked ? u'[' + piece.text + u']' : piece.text;
    return text;
}

// A deterministic text of `length` letters.
QString letters(int length, quint32 seed)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        // The unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same text on
        // every platform. The letter comes from the upper bits because the low bits of such a
        // generator repeat after short cycles.
        seed = seed * 1103515245u + 12345u;
        text += QChar(u'a' + int((seed >> 16) % 26));
    }
    return text;
}

// The alignment in its plainest form: the whole edit-distance table, then the walk back from the
// end. The production code keeps the table as bit vectors; both must agree on every text.
QList<DifferencePiece> plainAlignment(const QString& typed, const QString& answer)
{
    // Working on code points makes a character outside the 16-bit range one table column instead
    // of two surrogate halves.
    const QList<uint> t = typed.toUcs4();
    const QList<uint> a = answer.toUcs4();
    const qsizetype n = a.size();
    const qsizetype m = t.size();
    // d[i][j] is the least number of edits between the first i answer characters and the first j
    // typed ones. Row 0 and column 0 stand for an empty prefix, hence the extra row and column and
    // the i - 1 and j - 1 when indexing the texts.
    QList<QList<int>> d(n + 1, QList<int>(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        d[i][0] = int(i);
        for (qsizetype j = 1; j <= m; ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == t[j - 1] ? 0 : 1)});
    }
    QList<DifferencePiece> pieces;
    const auto typedChar = [&](qsizetype j) { return QString::fromUcs4(reinterpret_cast<const char32_t*>(&t[j - 1]), 1); };
    qsizetype i = n;
    qsizetype j = m;
    // Several cheapest paths may exist, and the order of the branches decides which one is
    // reported: match, wrong character, missing character, extra character. Changing it changes
    // the expected marks. For "Haaus" against "Haus" the walk matches "aus" from the end first, so
    // the first "a" is left over as the extra one.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a[i - 1] == t[j - 1] && d[i][j] == d[i - 1][j - 1]) {
            pieces.prepend({typedChar(j), false});
            --i, --j;
        } else if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + 1) {
            pieces.prepend({typedChar(j), true});
            --i, --j;
        } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
            // A missing character has no typed text to show. While j is still m nothing typed has
            // been consumed, so the gap lies at the end and gets "…"; anywhere else it gets a
            // blank.
            pieces.prepend({j == m ? u"…"_s : u" "_s, true});
            --i;
        } else {
            // Reached only with j > 0: once j is 0, column 0 grows by one per row and the branch
            // above takes every remaining step.
            pieces.prepend({typedChar(j), true});
            --j;
        }
    }
    return pieces;
}

} // namespace

// Qt Test runs each private slot as a test of its own and fills its table from the slot of the
// same name ending in _data. The class has no fields, so the tests share no state and don't depend
// on their order.
class AnswerDifferenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alignment_data()
    {
        // Values in a row are streamed in the order of these columns, and QFETCH looks them up by
        // the same names and types.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("shown");
        const QStringList haus{u"Haus"_s};
        QTest::newRow("missing at the end") << u"Hau"_s << haus << false << u"Hau[…]"_s;
        // In dark mode a marked gap or blank is shown as "␣", at the end as well as inside the
        // text.
        QTest::newRow("missing at the end, dark") << u"Hau"_s << haus << true << u"Hau[␣]"_s;
        QTest::newRow("two missing") << u"Ha"_s << haus << false << u"Ha[…][…]"_s;
        QTest::newRow("missing before typed text") << u"aus"_s << haus << false << u"[ ]aus"_s;
        QTest::newRow("wrong letter") << u"Hxus"_s << haus << false << u"H[x]us"_s;
        QTest::newRow("extra letter is the first of two") << u"Haaus"_s << haus << false << u"H[a]aus"_s;
        QTest::newRow("letter case counts") << u"haus"_s << haus << false << u"[h]aus"_s;
        QTest::newRow("blank for a letter, dark") << u"H us"_s << haus << true << u"H[␣]us"_s;
        // Only marked blanks are replaced; a correctly typed one stays an ordinary space.
        QTest::newRow("plain blanks stay, dark") << u"a b"_s << QStringList{u"a b"_s} << true << u"a b"_s;
        // "Häuse" is two edits from "Haus" but one from "Häuser", so the second answer is used
        // although it is listed later.
        QTest::newRow("closest answer") << u"Häuse"_s << QStringList{u"Haus"_s, u"Häuser"_s} << false << u"Häuse[…]"_s;
        // Both answers are one edit away, but "Hut" matches two letters and "Hund" three, so
        // "Hund" wins.
        QTest::newRow("more matches break a tie") << u"Hun"_s << QStringList{u"Hut"_s, u"Hund"_s} << false
                                                  << u"Hun[…]"_s;
        // Both answers cost one edit and match one letter, so list order decides. The next row
        // swaps them to prove it.
        QTest::newRow("a full tie keeps the first") << u"ab"_s << QStringList{u"xb"_s, u"ax"_s} << false << u"[a]b"_s;
        QTest::newRow("a full tie keeps the first, reversed") << u"ab"_s << QStringList{u"ax"_s, u"xb"_s} << false
                                                              << u"a[b]"_s;
        // With nothing to align against, the whole text comes back as one marked piece, not one
        // per letter.
        QTest::newRow("no answers") << u"Haus"_s << QStringList() << false << u"[Haus]"_s;
        QTest::newRow("no answers, dark") << u"a b"_s << QStringList() << true << u"[a␣b]"_s;
        QTest::newRow("Arabic") << u"كتب"_s << QStringList{u"كتاب"_s} << false << u"كت[ ]ب"_s;
    }
    void alignment()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, answers);
        QFETCH(bool, dark);
        QFETCH(QString, shown);
        QCOMPARE(render(answerDifference(typed, answers, dark)), shown);
    }

    // Random texts over small alphabets (many ties), of lengths around the 64-column words.
    void agreesWithThePlainTable()
    {
        // The fixed seed makes each run draw the same texts, so a failure can be reproduced.
        QRandomGenerator random(20240607);
        const auto text = [&](int length, int alphabet) {
            QString result;
            for (int k = 0; k < length; ++k)
                result += QChar(u'a' + int(random.bounded(alphabet)));
            return result;
        };
        for (int round = 0; round < 2000; ++round) {
            // One to four letters. An alphabet of one makes every character match, leaving only
            // the length difference to align.
            const int alphabet = 1 + int(random.bounded(4));
            const bool nearWord = round % 3 == 0;
            // Every third round uses lengths 60 to 69, on both sides of 64; the others use 0 to
            // 199, which includes empty texts.
            const QString typed = text(nearWord ? 60 + int(random.bounded(10)) : int(random.bounded(200)), alphabet);
            const QString answer = text(nearWord ? 60 + int(random.bounded(10)) : int(random.bounded(200)), alphabet);
            const QList<DifferencePiece> expected = plainAlignment(typed, answer);
            if (answerDifference(typed, {answer}, false) != expected)
                QFAIL(qPrintable(u"typed %1, answer %2"_s.arg(typed, answer)));
        }
    }

    void codePointsAreCharacters()
    {
        const QList<DifferencePiece> pieces = answerDifference(u"😀x"_s, {u"😀y"_s}, false);
        // The parentheses around the expected list are needed because the preprocessor would split
        // the macro argument at the commas inside the braces.
        QCOMPARE(pieces, (QList<DifferencePiece>{{u"😀"_s, false}, {u"x"_s, true}}));

        // 300 emoji are 600 UTF-16 units but within the limit.
        const QString emoji = u"😀"_s.repeated(300);
        const QList<DifferencePiece> aligned = answerDifference(emoji, {emoji}, false);
        QCOMPARE(aligned.size(), 300);
        QVERIFY(std::none_of(aligned.cbegin(), aligned.cend(), [](const DifferencePiece& p) { return p.marked; }));
    }

    void lengthLimit()
    {
        const QString limit = u"a"_s.repeated(kDifferenceLimit);
        const QString over = limit + u"a"_s;
        const QList<DifferencePiece> within = answerDifference(limit, {limit}, false);
        QCOMPARE(within.size(), kDifferenceLimit);
        QVERIFY(!within.first().marked);

        // One character over the limit, even an exact match is not aligned and comes back as a
        // single marked piece. The same happens when only the answer is too long.
        QCOMPARE(answerDifference(over, {over}, false), (QList<DifferencePiece>{{over, true}}));
        QCOMPARE(answerDifference(u"ab"_s, {over}, false), (QList<DifferencePiece>{{u"ab"_s, true}}));
        // An answer that is too long is passed over and doesn't stop a shorter one from being
        // aligned.
        QCOMPARE(render(answerDifference(u"ab"_s, {over, u"abc"_s}, false)), u"ab[…]"_s);
    }

    void framedSuperlativeIsAlignedInItsFrame()
    {
        const Flashcard german =
            cardFrom(R"({"type":"superlativ","language":"German","word":{"superlativ":"am schnellsten"}})");
        // The learner typed only the bare form, yet "am " and "en" appear unmarked around it. Just
        // the missing "l" costs a mark, placed before the typed "l" because matching runs from the
        // end.
        QCOMPARE(render(wrongAnswerDifference(&german, activeWord(german), u"schnelst"_s, false)),
                 u"am schne[ ]lsten"_s);

        const Flashcard english =
            cardFrom(R"({"type":"superlativ","language":"English","word":{"superlativ":"fastest"}})");
        QCOMPARE(render(wrongAnswerDifference(&english, activeWord(english), u"fastst"_s, false)), u"fast[ ]st"_s);
    }

    void feedbackLine()
    {
        const Flashcard card = cardFrom(R"({"type":"word","language":"German","word":{"word":"Tor"}})");
        // The two adjacent blanks would collapse in plain HTML and the "<" would open a tag, so
        // this text also checks that the line is escaped.
        const QString typed = u"T  <r"_s;
        for (const bool dark : {false, true}) {
            QTextDocument document;
            document.setHtml(wrongAnswerFeedback(&card, activeWord(card), typed, QColor(0x12, 0x34, 0x56), dark));
            QString shown = typed;
            // Replacing every blank is right here because "T" and "r" match "Tor" and everything
            // between them is marked.
            if (dark)
                shown.replace(u' ', u'␣');
            // toPlainText() turns no-break spaces into ordinary ones, so the comparison holds
            // whichever kind the HTML uses.
            QCOMPARE(document.toPlainText(), u"您的答案："_s + shown);

            QTextCursor cursor(&document);
            // charFormat() describes the character before the cursor. The label takes positions 0
            // to 4, so "T" is at index 5 and the cursor goes to 6; likewise "<" is at index 8.
            cursor.setPosition(6); // on "T"
            QCOMPARE(cursor.charFormat().foreground().color(), dark ? QColor(Qt::white) : QColor(0x12, 0x34, 0x56));
            QCOMPARE(cursor.charFormat().background().style(), Qt::NoBrush);
            cursor.setPosition(9); // on "<"
            QVERIFY(cursor.charFormat().background().style() != Qt::NoBrush);
            // Marks have a background in both modes, but are bold only in dark mode.
            QCOMPARE(cursor.charFormat().fontWeight() == QFont::Bold, dark);
        }
    }

    void whenTheLineIsShown_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("shown");
        const QByteArray word = R"({"type":"word"})";
        // The one row in which the line appears. Each row below changes a single condition, so a
        // failure names the rule that broke.
        QTest::newRow("wrong answer") << word << true << false << false << u"x"_s << true;
        QTest::newRow("right answer") << word << true << true << false << u"x"_s << false;
        QTest::newRow("not answered") << word << false << false << false << u"x"_s << false;
        QTest::newRow("hidden by the setting") << word << true << false << true << u"x"_s << false;
        QTest::newRow("blank answer") << word << true << false << false << u"  "_s << false;
        QTest::newRow("gender card") << QByteArray(R"({"type":"gender"})") << true << false << false << u"x"_s << false;
        QTest::newRow("choice card") << QByteArray(R"({"type":"multi"})") << true << false << false << u"x"_s << false;
        QTest::newRow("row card") << QByteArray(R"({"type":"indicatifPresent"})") << true << false << false << u"x"_s
                                  << false;
    }
    void whenTheLineIsShown()
    {
        QFETCH(QByteArray, card);
        QFETCH(bool, answered);
        QFETCH(bool, correct);
        QFETCH(bool, hidden);
        QFETCH(QString, answer);
        QFETCH(bool, shown);
        const Flashcard flashcard = cardFrom(card);
        QCOMPARE(showsWrongAnswerFeedback(&flashcard, answered, correct, hidden, answer), shown);
    }

    // The longest alignment must stay under a millisecond; the benchmark reports the real figure.
    void longestAlignmentIsFast()
    {
        const QString typed = letters(kDifferenceLimit, 1);
        const QStringList answers{letters(kDifferenceLimit, 2)};
        // The fastest of ten rounds is kept, since interruptions by other processes can only make
        // a round slower.
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 10; ++round) {
            QElapsedTimer timer;
            timer.start();
            const auto pieces = answerDifference(typed, answers, false);
            // The time is taken before the check below, so only the alignment is measured.
            best = std::min(best, timer.nsecsElapsed());
            QVERIFY(!pieces.isEmpty());
        }
        QVERIFY2(best < 1'000'000, qPrintable(u"best of ten: %1 µs"_s.arg(best / 1000)));
    }
};

QTEST_MAIN(AnswerDifferenceTest)
#include "tst_answer_difference.moc"
