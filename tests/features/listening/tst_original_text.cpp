// The timed original text: which sentence is lit at a position, which one the sentence buttons
// play, where playing a sentence starts, and which sentences count as timed.
#include "core/errors.h"
#include "features/listening/models/original_text.h"

#include <QtTest>

#include <limits>

using namespace qv;
using namespace std::chrono_literals;

// Lets Json travel through QVariant, which QTest uses for table columns. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(qv::Json)

namespace {

// A null time leaves the key out altogether, so passing Json() builds a sentence with no "time"
// rather than one whose time is null.
Json sentence(Json time, const char* text = "Satz")
{
    Json s = {{"text", text}};
    if (!time.is_null())
        s["time"] = time;
    return s;
}

// Sentences at 1.0 s, 4.0 s and 9.0 s, after an untimed heading (reading-order numbers 1, 2, 3).
OriginalParagraphs threeSentences()
{
    // The heading takes number 0 although it has no time, which is why the first timed sentence is
    // 1. The 9 is deliberately an integer among floating-point times.
    return {{sentence(Json(), "Titel"), sentence(1.0)}, {sentence(4.0), sentence(9)}};
}

} // namespace

class OriginalTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A sentence lights up half a second before its time, and the comparison is strict. At 3500
    // ms, p + 0.5 s is exactly 4.0 s and nothing is lit; at 3600 ms it is 4.1 s and sentence 2 is
    // lit. With a duration of 0 the earlier sentences stay dark, but the last one does not depend
    // on the duration.
    void highlight_data()
    {
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("lit");
        QTest::newRow("0.4 s: nothing yet") << 400 << 20000 << -1;
        QTest::newRow("0.5 s: p equals the first time") << 500 << 20000 << -1;
        QTest::newRow("0.6 s: first") << 600 << 20000 << 1;
        QTest::newRow("3.5 s: p equals the second time") << 3500 << 20000 << -1;
        QTest::newRow("3.6 s: second") << 3600 << 20000 << 2;
        QTest::newRow("8.5 s: p equals the last time") << 8500 << 20000 << -1;
        QTest::newRow("8.6 s: last") << 8600 << 20000 << 3;
        QTest::newRow("past the end: last") << 30000 << 20000 << 3;
        QTest::newRow("no duration yet: between") << 3600 << 0 << -1;
        QTest::newRow("no duration yet: after the last") << 8600 << 0 << 3;
    }

    void highlight()
    {
        QFETCH(int, positionMs);
        QFETCH(int, durationMs);
        QFETCH(int, lit);
        // The heading drops out here, yet the remaining sentences keep their reading-order
        // numbers, so the result is not an index into this list.
        const QList<TimedSentence> timed = timedSentences(threeSentences());
        QCOMPARE(highlightedSentence(timed, std::chrono::milliseconds(positionMs), std::chrono::milliseconds(durationMs)),
                 lit);
    }

    void highlightWithoutTimes()
    {
        // An empty list has no last sentence to fall back on and must give -1.
        QCOMPARE(highlightedSentence({}, 5s, 20s), -1);
    }

    // The steps are relative to the current sentence. At 4200 ms that is the second, so back gives
    // 1 and on gives 3. Before the first sentence there is nothing to go back to, and after the
    // last nothing to go on to.
    void sentenceSteps_data()
    {
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("target"); // reading-order number, -1 for a disabled button
        QTest::newRow("4.2 s back: first") << 4200 << -1 << 1;
        QTest::newRow("4.2 s on: third") << 4200 << +1 << 3;
        QTest::newRow("start back: disabled") << 0 << -1 << -1;
        QTest::newRow("start on: first") << 0 << +1 << 1;
        // Played from 3.3 s (0.7 s early), the second sentence counts as current.
        QTest::newRow("just played the second, on") << 3300 << +1 << 3;
        QTest::newRow("just played the second, back") << 3300 << -1 << 1;
        QTest::newRow("last, on: disabled") << 12000 << +1 << -1;
    }

    void sentenceSteps()
    {
        QFETCH(int, positionMs);
        QFETCH(int, direction);
        QFETCH(int, target);
        const auto step = sentenceStep(timedSentences(threeSentences()), std::chrono::milliseconds(positionMs), direction);
        // An empty result stands for a disabled button and is mapped to -1, which no reading-order
        // number can be.
        QCOMPARE(step ? step->number : -1, target);
    }

    // Playback starts 0.7 s before the sentence, or 0.9 s for a double tap in a narrow window: 4.0
    // s gives 3300 or 3100 ms. The narrow flag alone changes nothing, as the first row shows. A
    // start before the beginning is held at 0, and 1.2346 - 0.7 = 0.5346 s rounds to 535 ms where
    // truncation would give 534.
    void sentenceStart_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("startMs");
        QTest::newRow("button") << 1.0 << false << true << 300;
        QTest::newRow("button at 9 s") << 9.0 << false << false << 8300;
        QTest::newRow("double tap, narrow window") << 4.0 << true << true << 3100;
        QTest::newRow("double tap, wide window") << 4.0 << true << false << 3300;
        QTest::newRow("early sentence starts at 0") << 0.5 << true << false << 0;
        QTest::newRow("rounded to the millisecond") << 1.2346 << false << false << 535;
    }

    void sentenceStart()
    {
        QFETCH(double, time);
        QFETCH(bool, direct);
        QFETCH(bool, narrow);
        QFETCH(int, startMs);
        // The qualification is needed because this test slot has the same name and would hide the
        // free function.
        QCOMPARE(qv::sentenceStart(time, direct, narrow), std::chrono::milliseconds(startMs));
    }

    // A time counts when it is a finite JSON number above zero. Text and booleans are not
    // converted, so "2.5" and true leave the sentence untimed.
    void onlyValidTimesCount_data()
    {
        QTest::addColumn<Json>("time");
        QTest::addColumn<bool>("timed");
        QTest::newRow("positive") << Json(2.5) << true;
        QTest::newRow("integer") << Json(3) << true;
        QTest::newRow("zero") << Json(0) << false;
        QTest::newRow("negative") << Json(-1.0) << false;
        QTest::newRow("text") << Json("2.5") << false;
        QTest::newRow("missing") << Json() << false;
        QTest::newRow("boolean") << Json(true) << false;
        QTest::newRow("infinite") << Json(std::numeric_limits<double>::infinity()) << false;
    }

    void onlyValidTimesCount()
    {
        QFETCH(Json, time);
        QFETCH(bool, timed);
        const OriginalParagraphs text = {{sentence(time)}};
        // The single reading, the collected list and the step must agree on what is timed. Asking
        // for the next sentence at 0 ms works for the valid rows because their times lie well
        // after the start.
        QCOMPARE(sentenceTime(text.first().first()).has_value(), timed);
        QCOMPARE(timedSentences(text).size(), timed ? 1 : 0);
        // An untimed sentence is skipped by the buttons.
        QCOMPARE(sentenceStep(timedSentences(text), 0ms, +1).has_value(), timed);
    }

    // A translation of blanks and a missing one both come out as an empty string, so callers have
    // one case to test for.
    void translationIsTrimmed()
    {
        QCOMPARE(sentenceTranslation({{"chineseTranslation", "   "}}), QString());
        QCOMPARE(sentenceTranslation({{"chineseTranslation", " 你好 "}}), QStringLiteral("你好"));
        QCOMPARE(sentenceTranslation({{"text", "x"}}), QString());
    }

    // An empty list of paragraphs is a valid reply with 0 sentences, which is why refusal needs
    // -1. The success field must be the boolean true; the text "true" is refused.
    void replyShape_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("sentences"); // -1: the reply is refused
        QTest::newRow("two paragraphs") << Json{{"success", true}, {"paragraphs", {{{{"text", "a"}}}, {{{"text", "b"}}, {{"text", "c"}}}}}} << 3;
        QTest::newRow("no paragraphs") << Json{{"success", true}, {"paragraphs", Json::array()}} << 0;
        QTest::newRow("not successful") << Json{{"success", false}, {"paragraphs", Json::array()}} << -1;
        QTest::newRow("success as text") << Json{{"success", "true"}, {"paragraphs", Json::array()}} << -1;
        QTest::newRow("paragraph not a list") << Json{{"success", true}, {"paragraphs", {{{"text", "a"}}}}} << -1;
        QTest::newRow("sentence not an object") << Json{{"success", true}, {"paragraphs", {{"a"}}}} << -1;
        QTest::newRow("paragraphs missing") << Json{{"success", true}} << -1;
    }

    void replyShape()
    {
        QFETCH(Json, reply);
        QFETCH(int, sentences);
        // Both outcomes are checked against the same column. A reply wrongly accepted compares its
        // count with -1 and fails, and one wrongly refused reaches the catch with a count of 0 or
        // more and fails there.
        try {
            const OriginalParagraphs text = originalFromReply(reply);
            QCOMPARE(int(originalSentences(text).size()), sentences);
        } catch (const std::exception&) {
            QCOMPARE(sentences, -1);
        }
    }
};

// No widgets are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(OriginalTextTest)
#include "tst_original_text.moc"
