/*
 * Checks the decision rules of a flashcard screen without building one: what is locked, what the
 * status line says, where a review goes, when a batch ends and how study time is counted. The lock
 * and status tests start from healthy() and change fields of it, so a failing case points to the
 * field it changed. The time tests drive CardStudyDuration with a ManualClock, which reaches each
 * limit to the millisecond without waiting. Each test builds its own inputs, so none depends on
 * another having run.
 */
#include "features/study/manual_clock.h"
#include "core/network/path_segment.h"
#include "features/study/flashcard/controllers/flashcard_grading.h"
#include "features/study/flashcard/controllers/flashcard_health.h"
#include "features/study/flashcard/services/card_study_duration.h"
#include "features/study/ai_tutor/services/study_ai_session.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qv;
using qv::testing::ManualClock;
using namespace Qt::StringLiterals;

namespace {

// The state in which nothing is locked: session, active and queue tokens are equal and the server
// answers. Failures, retry timer, queue error, saving and pending count are left at the struct's
// defaults, so tests that use this directly rely on those defaults meaning no trouble.
FlashcardHealthInputs healthy()
{
    FlashcardHealthInputs in;
    in.sessionToken = QStringLiteral("t1");
    in.activeToken = QStringLiteral("t1");
    in.queuePresent = true;
    in.queueToken = QStringLiteral("t1");
    in.reachable = true;
    in.unhealthy = false;
    return in;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row.
class FlashcardRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What may be typed and checked (input), and saved or moved on (full lock), in every situation.
    void lockTable_data()
    {
        // Nine inputs, then the two expected answers. Each row must stream its values in this
        // order and with these types.
        QTest::addColumn<bool>("tokenCurrent");
        QTest::addColumn<bool>("queuePresent");
        QTest::addColumn<bool>("queueMatches");
        QTest::addColumn<bool>("queueError");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("unhealthy");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("retryTimer");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("inputOpen");
        QTest::addColumn<bool>("saveOpen");

        // clang-format off
        QTest::newRow("all well")                  << true  << true  << true  << false << true  << false << 0 << false << false << true  << true;
        // This row and the next three are troubles that block saving only: the learner can still
        // type and check an answer while the queue recovers.
        QTest::newRow("unreachable, queue idle")   << true  << true  << true  << false << false << true  << 0 << false << false << true  << false;
        QTest::newRow("reachable, still unhealthy")<< true  << true  << true  << false << true  << true  << 0 << false << false << true  << false;
        QTest::newRow("queue failure")             << true  << true  << true  << false << true  << false << 1 << false << false << true  << false;
        QTest::newRow("back-off timer")            << true  << true  << true  << false << true  << false << 0 << true  << false << true  << false;
        // From here down input closes as well, since the queue or session itself cannot be used or
        // a save is running.
        QTest::newRow("queue error")               << true  << true  << true  << true  << true  << false << 0 << false << false << false << false;
        QTest::newRow("no queue")                  << true  << false << false << false << true  << false << 0 << false << false << false << false;
        QTest::newRow("queue of another token")    << true  << true  << false << false << true  << false << 0 << false << false << false << false;
        // The queue token still matches the session here, so only the comparison with the active
        // token can close the screen.
        QTest::newRow("session changed")           << false << true  << true  << false << true  << false << 0 << false << false << false << false;
        QTest::newRow("saving")                    << true  << true  << true  << false << true  << false << 0 << false << true  << false << false;
        // Being unreachable alone leaves input open, so this row shows that the lock for saving
        // wins over it.
        QTest::newRow("saving while unreachable")  << true  << true  << true  << false << false << true  << 0 << false << true  << false << false;
        // clang-format on
    }
    void lockTable()
    {
        QFETCH(bool, tokenCurrent);
        QFETCH(bool, queuePresent);
        QFETCH(bool, queueMatches);
        QFETCH(bool, queueError);
        QFETCH(bool, reachable);
        QFETCH(bool, unhealthy);
        QFETCH(int, failures);
        QFETCH(bool, retryTimer);
        QFETCH(bool, saving);
        QFETCH(bool, inputOpen);
        QFETCH(bool, saveOpen);

        FlashcardHealthInputs in = healthy();
        // The session token stays t1. A false flag puts another token in its place, t2 as the
        // active one or t0 as the queue's, so each comparison can fail on its own.
        in.activeToken = tokenCurrent ? in.sessionToken : QStringLiteral("t2");
        in.queuePresent = queuePresent;
        in.queueToken = queueMatches ? in.sessionToken : QStringLiteral("t0");
        in.queueError = queueError;
        in.reachable = reachable;
        in.unhealthy = unhealthy;
        in.queueFailures = failures;
        in.queueRetryTimer = retryTimer;
        in.saving = saving;

        // The functions answer "locked" and the table says "open", hence the negations.
        QCOMPARE(!flashcardInputLocked(in), inputOpen);
        QCOMPARE(!flashcardLocked(in), saveOpen);
        // Before a right answer the primary button checks; after it, it saves and moves on.
        QCOMPARE(!flashcardSubmitLocked(in, false), inputOpen);
        // The flag alone picks the lock: in the "queue failure" row the button works with false
        // and is locked with true.
        QCOMPARE(!flashcardSubmitLocked(in, true), saveOpen);
        // The combined result must agree with the single functions, or a screen that reads it
        // would show other locks than the rules give.
        const FlashcardHealthUi ui = flashcardHealthUi(in);
        QCOMPARE(ui.inputLocked, !inputOpen);
        QCOMPARE(ui.locked, !saveOpen);
    }

    void noTokenLocksEverything()
    {
        FlashcardHealthInputs in = healthy();
        // All three are cleared so that they still equal each other: a rule that only compared
        // tokens would find a match and leave the screen open.
        in.sessionToken.clear();
        in.activeToken.clear();
        in.queueToken.clear();
        QVERIFY(flashcardInputLocked(in));
        QVERIFY(flashcardLocked(in));
    }

    // A new-card screen that saw trouble stays unhealthy until every stored result is sent; a
    // review card does not wait for that.
    void tickHealth()
    {
        FlashcardHealthInputs in = healthy();
        in.unhealthy = true;
        in.queuePending = 2;
        // The second argument says whether this is a review card. With two results pending the new
        // card stays unhealthy and the review card recovers.
        QVERIFY(flashcardTickUnhealthy(in, false));
        QVERIFY(!flashcardTickUnhealthy(in, true));
        in.queuePending = 0;
        QVERIFY(!flashcardTickUnhealthy(in, false));
        in.unhealthy = false;
        in.queuePending = 2;
        QVERIFY(!flashcardTickUnhealthy(in, false)); // pending entries of a healthy screen do not lock it
        // The unary plus turns each lambda into a plain function pointer. Without it the five
        // lambdas have five different types and the list does not compile.
        for (auto trouble : {+[](FlashcardHealthInputs& i) { i.reachable = false; },
                             +[](FlashcardHealthInputs& i) { i.queuePresent = false; },
                             +[](FlashcardHealthInputs& i) { i.queueFailures = 1; },
                             +[](FlashcardHealthInputs& i) { i.queueRetryTimer = true; },
                             +[](FlashcardHealthInputs& i) { i.queueError = true; }}) {
            FlashcardHealthInputs t = healthy();
            trouble(t);
            // Passing true switches off the wait for pending results, so the trouble itself must
            // be what makes the screen unhealthy.
            QVERIFY(flashcardTickUnhealthy(t, true));
        }
    }

    void statusLine_data()
    {
        // The situation is a string of words joined by "+", from which statusLine() builds the
        // inputs.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("healthy") << "healthy" << false << "" << false;
        // Saving is locked in this state, yet the line stays hidden: an idle queue has nothing to
        // tell the learner.
        QTest::newRow("unreachable, queue idle") << "unreachable" << false << "" << false;
        // Both texts would apply here, and the failure text must win over the one for the queue
        // error.
        QTest::newRow("failure text first") << "failure+queueError" << true << "复习记录未确认，请重试或重新进入教室。" << true;
        QTest::newRow("queue error") << "queueError" << true << "学习记录同步异常，请返回后重新进入学习。" << true;
        QTest::newRow("saving") << "saving" << true << "正在保存…" << false;
        QTest::newRow("saving, next card coming") << "saving+advancing" << false << "" << false;
        QTest::newRow("no queue") << "noQueue" << true << "学习暂不可用，请检查登录或学习队列状态。" << true;
        // The failure text needs no trouble in the health inputs; being present is enough.
        QTest::newRow("failure while healthy") << "failure" << true << "复习记录未确认，请重试或重新进入教室。" << true;
    }
    void statusLine()
    {
        QFETCH(QString, situation);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        QFETCH(bool, reconnect);
        FlashcardHealthInputs in = healthy();
        std::optional<QString> failure;
        bool advancing = false;
        // Words are found by substring, so a new one must not contain an existing one, or its row
        // would set both.
        if (situation.contains(u"unreachable"_s)) {
            in.reachable = false;
            in.unhealthy = true;
        }
        if (situation.contains(u"queueError"_s))
            in.queueError = true;
        if (situation.contains(u"saving"_s))
            in.saving = true;
        if (situation.contains(u"advancing"_s))
            advancing = true;
        if (situation.contains(u"noQueue"_s))
            in.queuePresent = false;
        if (situation.contains(u"failure"_s))
            failure = QStringLiteral("复习记录未确认，请重试或重新进入教室。");
        const FlashcardStatusLine line = flashcardStatusLine(in, failure, advancing);
        QCOMPARE(line.visible, visible);
        // For a hidden line the text and reconnect columns are only fillers and are not compared.
        if (visible) {
            QCOMPARE(line.text, text);
            QCOMPARE(line.reconnect, reconnect);
        }
    }

    void probeNeedsSuccessExactlyTrue_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reachable");
        // Only the JSON value true in a top-level object counts. The text "true", the number 1 and
        // an object inside an array are all refused.
        QTest::newRow("true") << QByteArray(R"({"success":true,"user":{}})") << true;
        QTest::newRow("false") << QByteArray(R"({"success":false})") << false;
        QTest::newRow("missing") << QByteArray(R"({"user":{}})") << false;
        QTest::newRow("string") << QByteArray(R"({"success":"true"})") << false;
        QTest::newRow("one") << QByteArray(R"({"success":1})") << false;
        QTest::newRow("array") << QByteArray(R"([{"success":true}])") << false;
    }
    void probeNeedsSuccessExactlyTrue()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);
        HttpResponse reply;
        // The status is 200 in each row, so the body alone decides: a 200 without success does not
        // count as reachable.
        reply.status = 200;
        reply.body = body;
        reply.json = tryParseJson(body);
        QCOMPARE(flashcardProbeReachable(reply), reachable);
    }

    // Two Enter presses 99 ms apart run one submit; 100 ms apart, two.
    void keyboardSubmitDebounce()
    {
        SubmitDebounce debounce;
        QVERIFY(debounce.accept(0)); // the first press always passes
        QVERIFY(!debounce.accept(99));
        // The refused press at 99 must not restart the wait. If it did, this press would come 1 ms
        // after it and be refused too.
        QVERIFY(debounce.accept(100));
        // Measured from the press accepted at 100: 150 is 50 ms later and refused, 200 is 100 ms
        // later and accepted.
        QVERIFY(!debounce.accept(150));
        QVERIFY(debounce.accept(200));
    }

    void typedAnswerCleanUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("checked");
        // Blanks at both ends go, and each inner run of spaces, tabs or line breaks becomes one
        // space.
        QTest::newRow("blanks") << " das \t Haus\n " << "das Haus";
        // Six dots become a two-character ellipsis, but only in the first two places; the third
        // run stays as typed.
        QTest::newRow("two ellipses") << "a......b......c......" << "a……b……c......";
        QTest::newRow("plain") << "Haus" << "Haus";
    }
    void typedAnswerCleanUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, checked);
        QCOMPARE(checkedTypedAnswer(typed), checked);
    }

    void reviewRules()
    {
        QCOMPARE(reviewAction(true), QStringLiteral("correct"));
        QCOMPARE(reviewAction(false), QStringLiteral("reorder"));
        // The second argument says whether there is a batch. Only with one do "correct" and
        // "reorder" go through the queue; the other actions tested go direct even then.
        QCOMPARE(reviewRoute(u"correct"_s, true), ReviewRoute::queue);
        QCOMPARE(reviewRoute(u"reorder"_s, true), ReviewRoute::queue);
        QCOMPARE(reviewRoute(u"correct"_s, false), ReviewRoute::direct); // a review card without a batch
        QCOMPARE(reviewRoute(u"postpone42"_s, true), ReviewRoute::direct);
        QCOMPARE(reviewRoute(u"mastered"_s, true), ReviewRoute::direct);
        // The two lines below each change one argument of this case, and either change is enough
        // to keep the status visible.
        QVERIFY(reviewHidesStatus(u"correct"_s, true, false));
        QVERIFY(!reviewHidesStatus(u"correct"_s, true, true));
        QVERIFY(!reviewHidesStatus(u"mastered"_s, true, false));
    }

    void restartCardRule()
    {
        // The one case that passes. Each line below flips a single argument of it, so each
        // condition is shown to refuse by itself.
        QVERIFY(canRestartCard(true, false, false, false));
        QVERIFY(!canRestartCard(false, false, false, false)); // not answered
        QVERIFY(!canRestartCard(true, true, false, false));   // answered right
        QVERIFY(!canRestartCard(true, false, true, false));   // input locked
        QVERIFY(!canRestartCard(true, false, false, true));   // a skip runs
    }

    void batchEndOnlyOnce()
    {
        BatchEndInputs in;
        // All that a batch end needs. Each later step changes one flag and puts it back before the
        // next, so a refusal has a single cause.
        in.mounted = in.newCardTask = in.loaded = in.hasDoneCallback = in.sessionCurrent = true;
        QVERIFY(shouldCompleteNewBatch(in));
        // This flag is what keeps a batch from being completed a second time while the first
        // completion runs.
        in.finishing = true;
        QVERIFY(!shouldCompleteNewBatch(in));
        in.finishing = false;
        in.hasCurrentCard = true;
        QVERIFY(!shouldCompleteNewBatch(in));
        in.hasCurrentCard = false;
        in.sessionCurrent = false;
        QVERIFY(!shouldCompleteNewBatch(in));
    }

    void taskIdIsOnePathSegment()
    {
        QCOMPARE(optionalPathSegment(u"6650b1a0c3d4e5f601000101"_s), u"6650b1a0c3d4e5f601000101"_s);
        // Left as they are, these characters would split the segment or start a query or fragment,
        // and the request would go to another path.
        QCOMPARE(optionalPathSegment(u"a/b?c#d"_s), u"a%2Fb%3Fc%23d"_s);
        // Dots are not changed by percent-encoding, and a URL resolver takes these two as steps in
        // the path, so they are refused, as is an empty id.
        QVERIFY(!optionalPathSegment(u"."_s));
        QVERIFY(!optionalPathSegment(u".."_s));
        QVERIFY(!optionalPathSegment(QString()));
    }

    // Activity at 0, 10 and 25 s reports 25 s once; at 0 and 20 s nothing, then 30 s at 30 s.
    void durationCountsStepsOfMoreThanTwentySeconds()
    {
        ManualClock clock;
        CardStudyDuration duration(clock.clock());
        // The first activity only sets the mark from which time is measured.
        QVERIFY(!duration.activity(true));
        clock.at(10000);
        QVERIFY(!duration.activity(true));
        // The activity at 10 s must leave the mark at 0. Had it moved, the gap here would be 15 s
        // and nothing would be reported.
        clock.at(25000);
        auto report = duration.activity(true);
        QVERIFY(report);
        QCOMPARE(report->totalMilliseconds, 25000);
        // \A and \z bind the whole id; a $ would also let a trailing line break pass.
        QVERIFY(QRegularExpression(u"\\A[0-9a-f]{24}\\z"_s).match(report->durationId).hasMatch());

        // Made at 25 s but first active at 100 s: the 75 s between are not counted, so a span
        // begins with activity, not with construction.
        CardStudyDuration second(clock.clock());
        clock.at(100000);
        QVERIFY(!second.activity(true));
        clock.at(120000);
        QVERIFY(!second.activity(true)); // 20,000 ms is not yet counted
        clock.at(130000);
        report = second.activity(true);
        QVERIFY(report);
        QCOMPARE(report->totalMilliseconds, 30000);
        // The count at 130 s moved the mark there, so the gap is 20,001 ms. The report carries the
        // running total, 30,000 + 20,001, not the gap alone.
        clock.at(150001);
        report = second.activity(true);
        QVERIFY(report); // 20,001 ms is the first gap counted
        QCOMPARE(report->totalMilliseconds, 50001);
    }

    // A pause of four minutes since the last counted mark is not counted; the span starts again.
    void durationLeavesOutAFourMinutePause()
    {
        ManualClock clock;
        CardStudyDuration duration(clock.clock());
        duration.activity(true);
        clock.at(30000);
        const auto first = duration.activity(true);
        QCOMPARE(first->totalMilliseconds, 30000);
        // Exactly 240,000 ms after the mark is already a pause. Nothing is added, but the mark
        // moves here.
        clock.at(30000 + 240000);
        QVERIFY(!duration.activity(true));
        // 21 s after the new mark gives 30,000 + 21,000. The id stays the same, so a pause does
        // not start a new record.
        clock.at(30000 + 240000 + 21000);
        const auto next = duration.activity(true);
        QVERIFY(next);
        QCOMPARE(next->durationId, first->durationId);
        QCOMPARE(next->totalMilliseconds, 51000);

        // Just under four minutes counts.
        clock.advance(239999);
        QCOMPARE(duration.activity(true)->totalMilliseconds, 51000 + 239999);
    }

    // Midnight in Beijing (16:00 UTC) starts a new record with a new id from zero.
    void durationStartsANewRecordAtBeijingMidnight()
    {
        ManualClock clock;
        // 15:59:00 UTC is 23:59:00 in Beijing, eight hours ahead, so the 30 s counted next still
        // belong to the 26th.
        clock.utc = QDateTime(QDate(2026, 12, 26), QTime(15, 59, 0), Qt::UTC);
        CardStudyDuration duration(clock.clock());
        duration.activity(true);
        clock.advance(30000);
        const auto before = duration.activity(true);
        QCOMPARE(duration.day, u"2026-12-26"_s);
        // The 40 s since the last mark would be long enough to count, but they cross midnight and
        // go to neither day.
        clock.advance(40000); // 16:00:10 UTC: 00:00:10 on the 27th in Beijing
        QVERIFY(!duration.activity(true));
        QCOMPARE(duration.day, u"2026-12-27"_s);
        QCOMPARE(duration.totalMilliseconds, 0);
        // Counted from the first activity of the new day at 00:00:10, so the new record holds 25
        // s.
        clock.advance(25000);
        const auto after = duration.activity(true);
        QVERIFY(after);
        QVERIFY(after->durationId != before->durationId);
        QCOMPARE(after->totalMilliseconds, 25000);
        // 23:00 UTC is 07:00 the next morning in Beijing, which here also changes the year.
        QCOMPARE(CardStudyDuration::beijingDay(QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC)),
                 u"2027-01-01"_s);
    }

    // While a report runs, activity does not move the mark, so the time is counted later.
    void durationWaitsForARunningReport()
    {
        ManualClock clock;
        CardStudyDuration duration(clock.clock());
        duration.activity(true);
        clock.at(30000);
        QVERIFY(duration.activity(true));
        // The counter only reads this flag here; the test sets and clears it by hand, as the
        // sender of a report would.
        duration.saving = true;
        clock.at(60000);
        QVERIFY(!duration.activity(true));
        duration.saving = false;
        clock.at(65000);
        // The mark is still at 30 s, so 35 s are added to the first 30. Had it moved at 60 s, the
        // gap would be 5 s and there would be no report.
        QCOMPARE(duration.activity(true)->totalMilliseconds, 65000);
    }

    void durationGateRules()
    {
        DurationGateInputs in;
        in.mounted = in.hasCard = in.reachable = in.sessionCurrent = in.applicationActive = true;
        in.unhealthy = false;
        QCOMPARE(durationGate(in), DurationGate::count);
        in.applicationActive = false; // another application is in front
        QCOMPARE(durationGate(in), DurationGate::reset);
        in.applicationActive = true;
        in.reachable = false;
        QCOMPARE(durationGate(in), DurationGate::reset);
        // The next review card's first probe: the batch's span stays open.
        in.reviewCard = in.probing = in.probeStarted = true;
        // The server still counts as unreachable here; the running probe of a review card turns
        // the reset into a hold.
        QCOMPARE(durationGate(in), DurationGate::hold);
        // With the same probe running, a card that is not a review card loses its open span.
        in.reviewCard = false;
        QCOMPARE(durationGate(in), DurationGate::reset);
    }

    void aiSession()
    {
        StudyAiSession session;
        QCOMPARE(session.mode, u"fast"_s);
        QVERIFY(session.pendingQuestion.isEmpty());
        QVERIFY(!session.owner && !session.remaining);
        QCOMPARE(session.openDialogs, 0);
        QSignalSpy changed(&session, &StudyAiSession::changed);
        session.busy = true;
        // Settling ends the busy state and, with no dialog open, marks the answer as unseen.
        session.settled();
        QVERIFY(session.unseen && !session.busy);
        session.dialogOpened();
        QVERIFY(!session.unseen);
        session.settled();
        QVERIFY(!session.unseen); // the open dialog shows it
        // One signal for each settled() and one for dialogOpened(). Setting busy directly sends
        // none.
        QCOMPARE(changed.count(), 3);
        session.dispose();
        // After dispose() a notification must stay silent, so a late reply cannot reach listeners;
        // dispose() itself sends no signal either.
        session.notifyChanged();
        QCOMPARE(changed.count(), 3);
    }
};

// No widget is used, so the tests run without a display.
QTEST_GUILESS_MAIN(FlashcardRulesTest)
#include "tst_flashcard_rules.moc"
