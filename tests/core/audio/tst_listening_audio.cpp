/*
 * Runs the audio wrapper against fake players and checks that at most one wrapper plays at a time.
 * A play claims the process-wide active slot at once, then waits, and only later reaches the
 * player. Tests either run such a task to its end with runTask, or start it with drive and step in
 * during the wait. The fakes log each player call as text, so the order of calls can be compared
 * as a list.
 */
#include "core/audio/listening_audio.h"
#include "support/fake_audio_player.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using Control = FakeAudioPlayer::Control;

namespace {

// The platform with fake players; each wrapper's player control is kept beside it.
struct Fixture {
    // Wrappers are declared after the fixture in each test, so they are destroyed first, while the
    // platform and the fake players still exist.
    MemoryPlatform platform;
    FakeAudioPlayers players;

    // A wrapper gets its player when it is constructed, so a test can set up the control before
    // the first play.
    std::unique_ptr<ListeningAudio> make() { return std::make_unique<ListeningAudio>(); }
    // Controls are numbered in the order of the make calls: the second wrapper made has index 1.
    std::shared_ptr<Control> control(int index) const { return players.created->at(index); }
};

// Says that the task ended without an error, not that sound is playing. A resume that does nothing
// passes as well, so tests ask playing() separately.
bool played(const TaskOutcome<void>& outcome)
{
    return outcome.finished && !outcome.error;
}

// Starts a task without waiting for it; its outcome lands in `out`.
QCoro::Task<void> drive(QCoro::Task<void> task, std::shared_ptr<TaskOutcome<void>> out)
{
    // The parameters are taken by value and so live in the coroutine frame. With references, the
    // task handed in as a temporary would be gone after the first suspension.
    try {
        co_await std::move(task);
    } catch (...) {
        // The returned task is dropped by the tests, so an exception that left this coroutine
        // would go unnoticed.
        out->error = std::current_exception();
    }
    // Set last and on both paths: whoever sees finished can rely on error being final.
    out->finished = true;
}

} // namespace

class ListeningAudioTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsTheSource_data()
    {
        // A plain path has to be turned into a file URL; addresses that already have a scheme
        // reach the player unchanged.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("url");
        QTest::newRow("stream") << QStringLiteral("https://cdn.example/a.m3u8") << QStringLiteral("https://cdn.example/a.m3u8");
        QTest::newRow("local path") << QStringLiteral("/data/listening/a/audio.mp3")
                                    << QStringLiteral("file:///data/listening/a/audio.mp3");
        QTest::newRow("file URL") << QStringLiteral("file:///data/b.m4a") << QStringLiteral("file:///data/b.m4a");
    }

    // Play completes once the player plays, and only then marks the wrapper playing.
    void playsTheSource()
    {
        QFETCH(QString, source);
        QFETCH(QString, url);
        Fixture f;
        auto audio = f.make();
        auto outcome = std::make_shared<TaskOutcome<void>>();
        // Returns at the first wait inside play. The three checks that follow run before the event
        // loop turns, so they see the slot claimed but nothing playing.
        drive(audio->play(source, QStringLiteral("https://img/c.png"), false, QStringLiteral("Lektion 1")), outcome);
        QCOMPARE(activeListeningAudio(), audio.get());
        QVERIFY(!outcome->finished);
        QVERIFY(!audio->playing());
        // Turns the event loop, without which the waiting play could not go on.
        QVERIFY(QTest::qWaitFor([&] { return outcome->finished; }, 2000));
        QVERIFY(!outcome->error);
        // The cover, the flag and the title lead to no player call of their own.
        QCOMPARE(f.control(0)->calls, (QStringList{QStringLiteral("setSource ") + url, QStringLiteral("play")}));
        QVERIFY(audio->playing());
    }

    void playFailureReachesTheCaller()
    {
        Fixture f;
        auto audio = f.make();
        // Has to be set before play, as the fake consults it when the play call arrives.
        f.control(0)->onPlay = FakeAudioPlayer::OnPlay::fail;
        f.control(0)->failureText = QStringLiteral("unsupported format");
        const auto outcome = runTask(audio->play(QStringLiteral("https://a/x.ogg")));
        QVERIFY(outcome.finished);
        // A task that failed is finished too. The error must keep its type and the player's own
        // text on the way to the caller.
        const auto error = outcome.errorAs<ListeningPlaybackError>();
        QVERIFY(error);
        QCOMPARE(QString::fromStdString(error->what()), QStringLiteral("unsupported format"));
        QVERIFY(!audio->playing());
    }

    // Playing a second wrapper stops the first; the first resumes only after it plays again.
    void oneWrapperPlaysAtATime()
    {
        Fixture f;
        auto first = f.make();
        auto second = f.make();
        QVERIFY(played(runTask(first->play(QStringLiteral("https://a/1.mp3")))));
        QVERIFY(played(runTask(second->play(QStringLiteral("https://a/radio"), {}, true, QStringLiteral("Radio")))));
        QCOMPARE(activeListeningAudio(), second.get());
        QCOMPARE(f.control(0)->calls.last(), QStringLiteral("stop"));
        QVERIFY(!first->playing());
        QVERIFY(second->playing());

        // The count is compared and not just the last entry: a second stop would leave the last
        // entry the same.
        const int calls = f.control(0)->calls.size();
        QVERIFY(played(runTask(first->resume())));
        QCOMPARE(f.control(0)->calls.size(), calls);
        QVERIFY(!first->playing());
        QCOMPARE(activeListeningAudio(), second.get());

        // Unlike resume, play may take the slot back, and stops the other wrapper in doing so.
        QVERIFY(played(runTask(first->play(QStringLiteral("https://a/1.mp3")))));
        QCOMPARE(activeListeningAudio(), first.get());
        QCOMPARE(f.control(1)->calls.last(), QStringLiteral("stop"));
    }

    // A play overtaken by another wrapper's play during its wait does not start.
    void overtakenPlayDoesNotStart()
    {
        Fixture f;
        auto first = f.make();
        auto second = f.make();
        auto a = std::make_shared<TaskOutcome<void>>();
        auto b = std::make_shared<TaskOutcome<void>>();
        drive(first->play(QStringLiteral("https://a/1.mp3")), a);
        // No event loop turn lies between the two calls, so the second wrapper claims the slot
        // while the first is still in its opening wait.
        drive(second->play(QStringLiteral("https://a/2.mp3")), b);
        QVERIFY(QTest::qWaitFor([&] { return a->finished && b->finished; }, 2000));
        // Being overtaken counts as a normal end, so the caller of the first play gets no
        // exception.
        QVERIFY(!a->error && !b->error);
        QVERIFY(!f.control(0)->calls.contains(QStringLiteral("play")));
        QVERIFY(!first->playing());
        QVERIFY(second->playing());
        QCOMPARE(activeListeningAudio(), second.get());
    }

    // After dispose nothing plays; a dispose during play's wait prevents the playback.
    void disposal()
    {
        Fixture f;
        auto audio = f.make();
        auto outcome = std::make_shared<TaskOutcome<void>>();
        drive(audio->play(QStringLiteral("https://a/1.mp3")), outcome);
        // Runs while play is still in its opening wait.
        QVERIFY(played(runTask(audio->dispose())));
        QVERIFY(QTest::qWaitFor([&] { return outcome->finished; }, 2000));
        QVERIFY(!outcome->error);
        QVERIFY(audio->disposed());
        QVERIFY(!f.control(0)->calls.contains(QStringLiteral("play")));
        QCOMPARE(f.control(0)->releases, 1);
        QCOMPARE(activeListeningAudio(), nullptr);

        QVERIFY(played(runTask(audio->play(QStringLiteral("https://a/2.mp3")))));
        QVERIFY(played(runTask(audio->resume())));
        QVERIFY(played(runTask(audio->prepareTrackChange())));
        QVERIFY(played(runTask(audio->dispose())));
        // The log has no setSource, so the waiting play gave up before touching the player. The
        // four calls made after disposal added nothing, and the second dispose did not release
        // again.
        QCOMPARE(f.control(0)->calls, (QStringList{QStringLiteral("stop"), QStringLiteral("release")}));
        QCOMPARE(activeListeningAudio(), nullptr);
    }

    // A wrapper destroyed without dispose still releases its player and gives up the active slot.
    void destructionReleases()
    {
        Fixture f;
        auto audio = f.make();
        QVERIFY(played(runTask(audio->play(QStringLiteral("https://a/1.mp3")))));
        // The next checks follow without an event loop turn, so the destructor itself must do the
        // work. A slot left set would point to a deleted wrapper.
        audio.reset();
        QCOMPARE(f.control(0)->releases, 1);
        QCOMPARE(activeListeningAudio(), nullptr);
    }

    // The track change stops the player but keeps the wrapper active, so the next play stops nobody.
    void trackChange()
    {
        Fixture f;
        // Made first, so it owns control 0, and the wrapper under test has control 1.
        auto idle = f.make();
        auto audio = f.make();
        QVERIFY(played(runTask(audio->play(QStringLiteral("https://a/1.mp3")))));
        QVERIFY(played(runTask(audio->seek(42s))));
        QCOMPARE(audio->position(), 42s);

        QVERIFY(played(runTask(audio->prepareTrackChange())));
        QCOMPARE(activeListeningAudio(), audio.get());
        QCOMPARE(audio->position(), 0ms);
        QVERIFY(!audio->playing());
        QVERIFY(played(runTask(audio->play(QStringLiteral("https://a/2.mp3")))));
        QCOMPARE(activeListeningAudio(), audio.get());
        QVERIFY(audio->playing());
        // Seconds reach the player as milliseconds: 42 s is logged as 42000. The single stop comes
        // from the track change; the second play adds none.
        QCOMPARE(f.control(1)->calls,
                 (QStringList{QStringLiteral("setSource https://a/1.mp3"), QStringLiteral("play"), QStringLiteral("seek 42000"),
                              QStringLiteral("stop"), QStringLiteral("setSource https://a/2.mp3"), QStringLiteral("play")}));
        QVERIFY(f.control(0)->calls.isEmpty());
    }

    void controlsReachThePlayer()
    {
        Fixture f;
        auto audio = f.make();
        QVERIFY(played(runTask(audio->play(QStringLiteral("https://a/1.mp3")))));
        // Drops the setSource and play entries, so the list below holds only the controls.
        f.control(0)->calls.clear();

        QVERIFY(played(runTask(audio->pause())));
        QVERIFY(!audio->playing());
        QVERIFY(played(runTask(audio->setVolume(0.4))));
        QVERIFY(played(runTask(audio->setPlaybackRate(1.5))));
        QCOMPARE(audio->playbackRate(), 1.5);
        // Reaches the player as another play call, without setting the source again.
        QVERIFY(played(runTask(audio->resume())));
        QVERIFY(audio->playing());
        QCOMPARE(f.control(0)->calls, (QStringList{QStringLiteral("pause"), QStringLiteral("volume 0.4"),
                                                    QStringLiteral("rate 1.5"), QStringLiteral("play")}));

        QVERIFY(played(runTask(audio->stop())));
        QVERIFY(!audio->playing());
        // A stop gives up the active slot, whereas a track change keeps it.
        QCOMPARE(activeListeningAudio(), nullptr);
    }

    // A stop while play waits for the player ends the play without playing and without failure.
    void stopWhileStarting()
    {
        Fixture f;
        auto audio = f.make();
        // The fake logs the play call but never reports that it plays, which keeps the wrapper's
        // play waiting.
        f.control(0)->onPlay = FakeAudioPlayer::OnPlay::nothing;
        auto outcome = std::make_shared<TaskOutcome<void>>();
        drive(audio->play(QStringLiteral("https://a/slow.mp3")), outcome);
        // Waits until the player was asked to play, so the stop falls into the later wait and not
        // the opening one that disposal covers.
        QVERIFY(QTest::qWaitFor([&] { return f.control(0)->calls.contains(QStringLiteral("play")); }, 1000));
        // Gives a play that ends too early the time to show it.
        QTest::qWait(20);
        QVERIFY(!outcome->finished);
        QVERIFY(played(runTask(audio->stop())));
        QVERIFY(QTest::qWaitFor([&] { return outcome->finished; }, 1000));
        QVERIFY(!outcome->error);
        QVERIFY(!audio->playing());
    }

    void playerEventsPassThrough()
    {
        Fixture f;
        auto audio = f.make();
        // The spies are connected before play, so they would also count any stray signal sent
        // during the start.
        QSignalSpy positions(audio.get(), &ListeningAudio::onPositionChanged);
        QSignalSpy durations(audio.get(), &ListeningAudio::onDurationChanged);
        QSignalSpy completions(audio.get(), &ListeningAudio::onPlayerComplete);
        QVERIFY(played(runTask(audio->play(QStringLiteral("https://a/1.mp3")))));

        f.control(0)->setDuration(90s);
        f.control(0)->reachPosition(1200ms);
        QCOMPARE(durations.size(), 1);
        QCOMPARE(durations[0][0].value<std::chrono::milliseconds>(), 90s);
        QCOMPARE(positions.size(), 1);
        QCOMPARE(audio->position(), 1200ms);
        f.control(0)->complete();
        QCOMPARE(completions.size(), 1);
        QVERIFY(!audio->playing());

        QVERIFY(played(runTask(audio->dispose())));
        // The fixture still holds the control after the release, so the fake can go on sending
        // events. The wrapper must no longer pass them on, and both counts stay at 1.
        f.control(0)->reachPosition(1300ms);
        f.control(0)->complete();
        QCOMPARE(positions.size(), 1);
        QCOMPARE(completions.size(), 1);
    }
};

QTEST_MAIN(ListeningAudioTest)
#include "tst_listening_audio.moc"
