/*
 * Checks how a study session owns card audio players and cancel tokens, and that each player is
 * released once whichever event ends it. The tests drive a fake player through its control object,
 * which stays in the test's hands after the player itself has been handed to the session.
 * Ownership ends at once, while the release itself is left for the event loop, so tests check
 * contains() directly and count releases only after settle(). The last test leaves the session out
 * and checks that a release ends coroutine-style waits on a player.
 */
#include "features/study/common/services/card_audio_player.h"
#include "features/study/common/services/study_card_audio_session.h"
#include "support/fake_audio_player.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace qv;
using namespace std::chrono_literals;
using qv::test::FakeAudioPlayer;

namespace {

// Pairs a player with the control of the fake inside it, so a test can raise events and read the
// call log even after the release.
struct Player {
    std::shared_ptr<FakeAudioPlayer::Control> control;
    std::shared_ptr<CardAudioPlayer> player;
};

// With a releaseOrder list, every player built on it appends its name when released, so one list
// shows the order across several players.
Player makePlayer(std::shared_ptr<QStringList> releaseOrder = {}, const QString& name = {})
{
    auto fake = std::make_unique<FakeAudioPlayer>();
    // Has to be fetched before the fake is moved into the CardAudioPlayer below, because the
    // pointer is empty afterwards.
    auto control = fake->control();
    if (releaseOrder)
        control->onRelease = [releaseOrder, name] { releaseOrder->append(name); };
    return {control, std::make_shared<CardAudioPlayer>(std::move(fake))};
}

// Runs the releases that the registry left for the next turn of the event loop.
void settle()
{
    // More than one pass, so that work queued while a pass is running also gets its turn before
    // the test asserts.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the test it is named after.
class CardAudioSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void completionReleasesOnce()
    {
        StudyCardAudioSession session;
        Player p = makePlayer();
        session.own(p.player);
        QVERIFY(session.contains(p.player));

        p.control->complete();
        // Checked before settle(): the session forgets the player during the completion, not when
        // the deferred release runs.
        QVERIFY(!session.contains(p.player));
        settle();
        QCOMPARE(p.control->releases, 1);
        QVERIFY(p.player->isReleased());

        // The player is already gone from the session, so neither call may queue a second release.
        session.release(p.player);
        session.dispose();
        settle();
        QCOMPARE(p.control->releases, 1);
    }

    void releaseMeetsCompletion()
    {
        StudyCardAudioSession session;
        Player p = makePlayer();
        session.own(p.player);
        session.own(p.player); // taking the same player twice changes nothing
        session.release(p.player);
        QVERIFY(!session.contains(p.player));
        // The completion arrives before the deferred release has run.
        p.control->complete();
        session.release(p.player);
        settle();
        QCOMPARE(p.control->releases, 1);
        QCOMPARE(p.control->calls.count(QStringLiteral("release")), 1);
    }

    void stopPositionReleasesEarly()
    {
        StudyCardAudioSession session;
        Player p = makePlayer();
        session.own(p.player);
        session.limit(p.player, 2500ms);
        p.control->reachPosition(1000ms);
        // One millisecond under the 2500 ms limit, so the player must stay owned; the 2600 ms
        // report is the first one past it.
        p.control->reachPosition(2499ms);
        QVERIFY(session.contains(p.player));
        p.control->reachPosition(2600ms);
        QVERIFY(!session.contains(p.player));
        settle();
        QCOMPARE(p.control->releases, 1);

        // A limit on a player that is not owned does nothing.
        Player stranger = makePlayer();
        // With a limit of 0 ms, the report at 10 ms would release an owned player, so a count of
        // zero shows the limit was not taken up.
        session.limit(stranger.player, 0ms);
        stranger.control->reachPosition(10ms);
        settle();
        QCOMPARE(stranger.control->releases, 0);
    }

    void disposeEndsEverything()
    {
        auto order = std::make_shared<QStringList>();
        StudyCardAudioSession session;
        Player first = makePlayer(order, QStringLiteral("word"));
        Player second = makePlayer(order, QStringLiteral("example"));
        Player third = makePlayer(order, QStringLiteral("answer"));
        session.own(first.player);
        session.own(second.player);
        session.own(third.player);
        session.limit(second.player, 5s);
        // Leaves the session ahead of dispose(), so its release is queued first.
        session.release(third.player);

        CancelToken download;
        CancelToken generation;
        CancelToken finished;
        session.track(download);
        session.track(generation);
        session.track(finished);
        session.untrack(finished);
        // A request that stops tracking itself while it is cancelled.
        QObject::connect(generation.signal(), &CancelToken::Signal::cancelled, &session,
                         [&session, generation] { session.untrack(generation); });

        // Cancelling generation calls untrack() from inside this call, so the tracked tokens
        // change while dispose() is still working through them.
        session.dispose();
        QVERIFY(session.disposed());
        QVERIFY(download.isCancelled());
        QVERIFY(generation.isCancelled());
        // It was untracked beforehand, so disposal must leave it alone.
        QVERIFY(!finished.isCancelled());
        QVERIFY(!session.contains(first.player));
        QVERIFY(!session.contains(second.player));
        settle();
        // "answer" was released explicitly before disposal; the other two follow in the order they
        // were taken on.
        QCOMPARE(*order, (QStringList{QStringLiteral("answer"), QStringLiteral("word"), QStringLiteral("example")}));

        // Work that was in flight cleans up after itself.
        Player late = makePlayer();
        // A disposed session doesn't keep the player but still releases it, as the count after
        // settle() confirms; a token tracked now is cancelled on the spot.
        session.own(late.player);
        QVERIFY(!session.contains(late.player));
        CancelToken lateRequest;
        session.track(lateRequest);
        QVERIFY(lateRequest.isCancelled());
        session.dispose();
        settle();
        QCOMPARE(late.control->releases, 1);
        QCOMPARE(first.control->releases, 1);
        QCOMPARE(second.control->releases, 1);
        QCOMPARE(third.control->releases, 1);
    }

    void closingThePageDisposes()
    {
        Player p = makePlayer();
        CancelToken request;
        {
            // The inner scope destroys the session without a dispose() call. The release is
            // counted only after the scope has closed, so it must not depend on the session still
            // existing.
            StudyCardAudioSession session;
            session.own(p.player);
            session.track(request);
        }
        QVERIFY(request.isCancelled());
        settle();
        QCOMPARE(p.control->releases, 1);
    }

    void failuresAreOnlyLogged()
    {
        StudyCardAudioSession session;
        Player failing = makePlayer();
        // This player is owned first, so its exception comes up while the other one still has to
        // be released.
        failing.control->throwOnRelease = true;
        Player other = makePlayer();
        session.own(failing.player);
        session.own(other.player);
        session.limit(other.player, 1s);

        // A playback failure on the event streams: logged, and the player stays owned.
        QTest::ignoreMessage(QtDebugMsg, "Study audio completion event: codec missing");
        // Expected messages are registered before the action that logs them, and Qt Test fails the
        // test if one never arrives. The single fail() below is reported twice, once per event
        // stream.
        QTest::ignoreMessage(QtDebugMsg, "Study audio position event: codec missing");
        other.control->fail(QStringLiteral("codec missing"));
        QVERIFY(session.contains(other.player));

        QTest::ignoreMessage(QtDebugMsg, "Study audio cleanup: fake release failure");
        session.dispose();
        settle();
        QCOMPARE(failing.control->releases, 1);
        QCOMPARE(other.control->releases, 1);
    }

    void playerEventsReachEveryListener()
    {
        qv::test::MemoryPlatform platform;
        // Must exist before CardAudioPlayer::create(), whose underlying player is then found in
        // the created list.
        qv::test::FakeAudioPlayers players;
        const auto player = CardAudioPlayer::create();
        QCOMPARE(players.created->size(), 1);
        const auto control = players.created->first();

        StudyCardAudioSession session;
        session.own(player);
        QSignalSpy states(player.get(), &CardAudioPlayer::stateChanged);
        QSignalSpy completions(player.get(), &CardAudioPlayer::completed);

        player->setSource(QUrl(QStringLiteral("https://oss.example/words/Haus.mp3")));
        player->play();
        // Keeps the event loop turning until the state matches, so playing may be reached after
        // play() has returned.
        QTRY_COMPARE(player->state(), AudioPlayer::State::playing);
        control->complete();
        // The playback code and the registry both saw the completion.
        QCOMPARE(completions.size(), 1);
        QVERIFY(!session.contains(player));
        QCOMPARE(states.size(), 2);
        settle();
        // Compares the whole log, so an extra call or a second release would fail here too.
        QCOMPARE(control->calls,
                 (QStringList{QStringLiteral("setSource https://oss.example/words/Haus.mp3"), QStringLiteral("play"),
                              QStringLiteral("release")}));

        // A released player does nothing more and tells nothing more.
        player->play();
        control->complete();
        QCOMPARE(completions.size(), 1);
        QCOMPARE(control->calls.size(), 3);
    }

    // A released player reports nothing more: a wait on it ends at once instead of lasting its
    // whole time limit (a screen that goes while its audio starts would stay suspended that long).
    void releaseEndsTheWaits_data()
    {
        // The two flags give four rows: resume picks which wait is started, releasedBefore whether
        // the release comes before the wait or 20 ms into it.
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("releasedBefore");
        QTest::newRow("source wait, released while waiting") << false << false;
        QTest::newRow("source wait, released before") << false << true;
        QTest::newRow("start wait, released while waiting") << true << false;
        QTest::newRow("start wait, released before") << true << true;
    }
    void releaseEndsTheWaits()
    {
        QFETCH(bool, resume);
        QFETCH(bool, releasedBefore);
        auto fake = std::make_unique<FakeAudioPlayer>();
        const auto control = fake->control();
        // Playback never starts by itself, so the release is what has to end the start wait.
        control->onPlay = FakeAudioPlayer::OnPlay::nothing;
        const auto player = std::make_shared<CardAudioPlayer>(std::move(fake));
        if (releasedBefore)
            player->release();
        else
            QTimer::singleShot(20ms, player.get(), [player] { player->release(); });

        auto wait = resume ? resumePlayer(player, 60s) : awaitPlayerSource(player, 60s);
        // The 5 s allowed here is far below the 60 s limit of the wait, so a wait that ignored the
        // release would not finish in time.
        const auto outcome = qv::test::runTask(std::move(wait), 5s);
        QVERIFY(outcome.finished);
        const auto error = outcome.errorAs<StateError>();
        QVERIFY(error);
        QCOMPARE(error->text(), QStringLiteral("Audio player released"));
        QCOMPARE(control->releases, 1);
        // play is logged in just one row, the start wait released while waiting. On a player
        // released beforehand it must not reach the fake, and the source wait doesn't call it.
        QCOMPARE(control->calls.count(QStringLiteral("play")), resume && !releasedBefore ? 1 : 0);
    }
};

// Provides a QCoreApplication without a GUI, whose event loop settle() and the timers need. The
// moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CardAudioSessionTest)
#include "tst_card_audio_session.moc"
