// The dictation clip over the scriptable player: the loop bounds, the order of player commands,
// the compatibility attempts, the counters that drop stale work, and the failures.
#include "core/config.h"
#include "core/json.h"
#include "core/session.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"
#include "features/study/dictation/models/dictation_sentence.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"

#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

using Control = FakeAudioPlayer::Control;

// Carries the RIFF and WAVE markers and zeros for the rest, 216 bytes in all. The zeros are added
// as sized arrays because appending a C string would stop at the first null byte.
QByteArray wavBytes()
{
    QByteArray wav("RIFF");
    wav.append(QByteArray(4, '\0')).append("WAVEfmt ").append(QByteArray(200, '\0'));
    return wav;
}

} // namespace

// Every test gets a fresh platform, service and player factory from init, then builds its clip
// with makeClip. The tests steer a player through its Control and read back the list of commands
// it received.
class DictationClipTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    std::unique_ptr<FakeService> service;
    // One entry per player made, in order of creation. The shared pointers keep the recorded calls
    // readable after the clip has let go of its player.
    QList<std::shared_ptr<Control>> players;
    // What every new player does on play().
    FakeAudioPlayer::OnPlay onPlay = FakeAudioPlayer::OnPlay::startPlaying;
    // The clip is given a raw pointer to this controller, so it is declared first and outlives the
    // clip when members are destroyed.
    std::unique_ptr<SentenceDictationController> controller;
    std::unique_ptr<DictationClip> clip;

    QString audioUrl() const { return service->url(QStringLiteral("/audio/lesson.wav")).toString(); }

    // Meant to be called once per test: a second call would replace the controller while the
    // earlier clip still points at it.
    void makeClip(Json sentence)
    {
        SentenceDictationController::Setup setup;
        setup.sentences = {DictationSentence(std::move(sentence))};
        controller = std::make_unique<SentenceDictationController>(setup);
        clip = std::make_unique<DictationClip>();
        clip->setController(controller.get());
    }

    // With the default times the clip runs from 4300 to 5100 ms: 700 ms before the 5.0 s stamp and
    // 500 ms before the 5.6 s one. The numbers in the tests below come from these.
    Json sentence(double ts = 5.0, double te = 5.6) const
    {
        return {{"_id", "6650b1a0c3d4e5f605e00001"}, {"sentenceStr", "Guten Morgen."}, {"audio_oss", toStd(audioUrl())},
                {"timeStamp", ts}, {"endTimeStamp", te}};
    }

    // Starts the clip and waits until it plays on the first player.
    void startPlaying()
    {
        // Starting is asynchronous, so the check runs the event loop until it holds. A failed
        // check returns from this helper, not from the calling test.
        clip->restart();
        QTRY_VERIFY(clip->playing() && !clip->loading());
        QCOMPARE(players.size(), 1);
    }

    // A normal start makes four calls, so an index of 4 gives what came after it.
    QStringList callsSince(const std::shared_ptr<Control>& c, qsizetype from) const { return c->calls.mid(from); }

private Q_SLOTS:
    // Config is global, so it is reset before each test. The short limits let a player that stays
    // silent time out quickly enough for the failure tests.
    void init()
    {
        resetConfig();
        mutableConfig().dictationClip.commandLimit = 300ms;
        mutableConfig().dictationClip.sourceLimit = 300ms;
        mutableConfig().audioCompatibility.receiveTimeout = 2s;
        platform = std::make_unique<MemoryPlatform>();
        service = std::make_unique<FakeService>();
        service->on("GET", QStringLiteral("/audio/lesson.wav"), FakeReply::raw(200, wavBytes(), "audio/wav"));
        players.clear();
        onPlay = FakeAudioPlayer::OnPlay::startPlaying;
        // The factory reads onPlay when a player is made, so a test that wants another behaviour
        // sets it before starting the clip. Players already made are changed through their own
        // Control.
        Platform::registerAudioPlayer([this] {
            auto player = std::make_unique<LoadingFakeAudioPlayer>();
            player->control()->onPlay = onPlay;
            players.append(player->control());
            return player;
        });
        setActiveAuthToken(QStringLiteral("tok1"));
    }

    void cleanup()
    {
        // The clip goes before the controller it points to. Service and platform stay alive
        // through the wait, because the queued release still runs then.
        clip.reset();
        controller.reset();
        QTest::qWait(20); // the release after the chain runs out
        setActiveAuthToken({});
        service.reset();
        platform.reset();
    }

    void startsAtTheClipStartAndLoops()
    {
        makeClip(sentence());
        startPlaying();
        const auto p = players.first();
        // Seek and rate come before play, so no sound from outside the clip or at the wrong speed
        // is heard first.
        QCOMPARE(p->calls, (QStringList{QStringLiteral("setSource ") + audioUrl(), QStringLiteral("seek 4300"),
                                        QStringLiteral("rate 1"), QStringLiteral("play")}));
        QCOMPARE(clip->bounds().end, 5100ms);

        // Before the end nothing happens; at the end it jumps back without a new play.
        p->reachPosition(5000ms);
        QCOMPARE(p->calls.size(), 4);
        p->reachPosition(5100ms);
        QTRY_VERIFY(!clip->repeating());
        QCOMPARE(callsSince(p, 4), QStringList{QStringLiteral("seek 4300")});

        // A recording that ends first jumps back on completion and plays again.
        p->complete();
        // A completed player has stopped, so the seek alone would leave it silent; hence the extra
        // play. The index is 5 because the first jump added one call to the four of the start.
        QTRY_COMPARE(callsSince(p, 5), (QStringList{QStringLiteral("seek 4300"), QStringLiteral("play")}));
        QTRY_VERIFY(!clip->repeating());
        QVERIFY(clip->playing());
        QVERIFY(clip->error().isEmpty());
    }

    // Four presses give three commands. While the second waits for its player, the third is
    // replaced by the fourth, so the player sees pause, play, play and ends in the state last
    // asked for.
    void laterPressOvertakesAQueuedOne()
    {
        makeClip(sentence());
        startPlaying();
        const auto p = players.first();
        p->onPlay = FakeAudioPlayer::OnPlay::nothing; // the play below waits, keeping the chain busy
        clip->toggle(); // pause: runs at once
        QVERIFY(!clip->playing());
        clip->toggle(); // play: waits for the player
        clip->toggle(); // pause: queued, then overtaken
        clip->toggle(); // play: queued
        QVERIFY(clip->playing());
        p->setState(AudioPlayer::State::playing);
        QTRY_COMPARE(callsSince(p, 4), (QStringList{QStringLiteral("pause"), QStringLiteral("play"), QStringLiteral("play")}));
        QVERIFY(clip->playing());
        QVERIFY(clip->error().isEmpty());
    }

    // The end is passed while the chain is busy, so the jump has to wait. The later pause must
    // drop it: the expected calls hold no seek, and a paused clip does not move.
    void pauseCancelsAQueuedJump()
    {
        makeClip(sentence());
        startPlaying();
        const auto p = players.first();
        p->onPlay = FakeAudioPlayer::OnPlay::nothing;
        clip->toggle(); // pause
        clip->toggle(); // play: waits for the player, the chain stays busy
        p->reachPosition(5200ms); // the jump is queued behind it
        QVERIFY(clip->repeating());
        clip->toggle(); // pause before the jump runs
        p->setState(AudioPlayer::State::playing);
        QTRY_VERIFY(!clip->repeating());
        QTRY_COMPARE(callsSince(p, 4), (QStringList{QStringLiteral("pause"), QStringLiteral("play"), QStringLiteral("pause")}));
        QVERIFY(!clip->playing());
    }

    void wideningMovesTheBoundAndPlaysFromTheStart()
    {
        makeClip(sentence());
        startPlaying();
        const auto p = players.first();
        // Each step adds 500 ms to the end, from 5100 to 6100, and sends the player back to the
        // start. It is already playing, so no further play is sent.
        clip->adjust(false);
        clip->adjust(false);
        QCOMPARE(clip->bounds().end, 6100ms);
        QTRY_VERIFY(!clip->repeating());
        QCOMPARE(callsSince(p, 4), (QStringList{QStringLiteral("seek 4300"), QStringLiteral("seek 4300")}));

        // Paused, a widening plays again from the new start.
        clip->toggle();
        clip->adjust(true);
        QCOMPARE(clip->bounds().start, 3800ms);
        QVERIFY(clip->playing());
        // Index 6 skips the four starting calls and the two seeks. The new start is 4300 less 500,
        // and the play follows the seek so that the added part is heard.
        QTRY_COMPARE(callsSince(p, 6), (QStringList{QStringLiteral("pause"), QStringLiteral("seek 3800"), QStringLiteral("play")}));
        QCOMPARE(controller->endExtra(), 1.0);
        QCOMPARE(controller->startExtra(), 0.5);
    }

    void speedWhileLoadingAndWhilePlaying()
    {
        makeClip(sentence());
        clip->restart();
        // No player is ready yet, so the speed is just stored and picked up by the start sequence.
        // Once playing, a change goes to the player as its own rate command.
        clip->setSpeed(0.5); // only the value the start uses
        QTRY_VERIFY(clip->playing());
        const auto p = players.first();
        QVERIFY(p->calls.contains(QStringLiteral("rate 0.5")));
        clip->setSpeed(0.75);
        QTRY_COMPARE(p->calls.constLast(), QStringLiteral("rate 0.75"));
    }

    void stopReleasesAndPlayStartsAfresh()
    {
        makeClip(sentence());
        startPlaying();
        const auto first = players.first();
        clip->stop();
        QVERIFY(!clip->playing());
        QTRY_VERIFY(first->released());
        // The position is past the end of the clip and would normally cause a jump back. The
        // release must remain the last call.
        first->reachPosition(6000ms); // a late event of the old player changes nothing
        QCOMPARE(first->calls.constLast(), QStringLiteral("release"));

        clip->toggle();
        QTRY_VERIFY(clip->playing());
        QCOMPARE(players.size(), 2);
        QCOMPARE(players.at(1)->calls.at(1), QStringLiteral("seek 4300"));
    }

    void breakingOffWhilePlayingOffersARestart()
    {
        makeClip(sentence());
        startPlaying();
        players.first()->fail(QStringLiteral("stream ended early"));
        QVERIFY(!clip->playing());
        QCOMPARE(clip->error(), QStringLiteral("音频播放失败，请点击播放重试。"));
        clip->toggle();
        QTRY_VERIFY(clip->playing());
        // Two players in all: the first and the one made by the press. Breaking off during
        // playback does not start another attempt by itself.
        QCOMPARE(players.size(), 2);
        QVERIFY(clip->error().isEmpty());
    }

    void attemptsInTurn_data()
    {
        QTest::addColumn<int>("onPlay");
        QTest::addColumn<bool>("secondSucceeds");
        QTest::newRow("player fails, download plays") << int(FakeAudioPlayer::OnPlay::fail) << true;
        QTest::newRow("player fails every time") << int(FakeAudioPlayer::OnPlay::fail) << false;
        QTest::newRow("player stays silent every time") << int(FakeAudioPlayer::OnPlay::nothing) << false;
    }
    void attemptsInTurn()
    {
        QFETCH(int, onPlay);
        QFETCH(bool, secondSucceeds);
        // The fetched local hides the member of the same name, so this-> is needed to reach the
        // value the factory reads.
        this->onPlay = FakeAudioPlayer::OnPlay(onPlay);
        makeClip(sentence());
        QList<bool> releasedBeforeNext;
        // Replaces the factory from init to note whether the previous player was released before
        // the next is made. It refers to a local list, so no player may be created after this test
        // returns.
        Platform::registerAudioPlayer([this, secondSucceeds, &releasedBeforeNext] {
            if (!players.isEmpty())
                releasedBeforeNext.append(players.constLast()->released());
            auto player = std::make_unique<LoadingFakeAudioPlayer>();
            player->control()->onPlay = players.isEmpty() || !secondSucceeds ? this->onPlay
                                                                             : FakeAudioPlayer::OnPlay::startPlaying;
            players.append(player->control());
            return player;
        });
        clip->restart();
        QTRY_VERIFY_WITH_TIMEOUT(!clip->loading(), 5000);
        // The address streamed, then the downloaded copy; each on a fresh player.
        QCOMPARE(players.size(), 2);
        // One entry, since the first player has no predecessor. True means that two players never
        // hold the audio at once.
        QCOMPARE(releasedBeforeNext, QList<bool>{true});
        QVERIFY(players.at(0)->calls.first().endsWith(audioUrl()));
        QVERIFY(players.at(1)->calls.first().startsWith(QStringLiteral("setSource file:")));
        QCOMPARE(clip->playing(), secondSucceeds);
        QCOMPARE(clip->error(), secondSucceeds ? QString() : QStringLiteral("音频播放失败，请点击播放重试。"));
    }

    void mistypedTimeStampsShowTheirText_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("timeStamp as text") << QByteArray("timeStamp") << QByteArray(R"("5.0")");
        QTest::newRow("endTimeStamp as a list") << QByteArray("endTimeStamp") << QByteArray("[5.6]");
        QTest::newRow("endTimeStamp missing") << QByteArray("endTimeStamp") << QByteArray("null");
        QTest::newRow("isReview as text does not matter") << QByteArray("isReview") << QByteArray(R"("yes")");
    }
    void mistypedTimeStampsShowTheirText()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        Json s = sentence();
        // The value is parsed as JSON, so a row can put in a wrong type. The missing stamp is an
        // explicit null rather than an absent key.
        s[field.toStdString()] = parseJson(value);
        makeClip(s);
        clip->restart();
        QTRY_VERIFY(!clip->loading());
        if (field == "isReview") {
            QTRY_VERIFY(clip->playing());
            return;
        }
        QCOMPARE(clip->error(), QStringLiteral("音频地址或时间戳无效。"));
        // Bad stamps are found before a player is made, so the failure costs no playback attempt.
        QVERIFY(players.isEmpty());
        QVERIFY(!clip->playing());
        // The play button restarts the whole preparation, with the same outcome.
        clip->toggle();
        QTRY_VERIFY(!clip->loading());
        QCOMPARE(clip->error(), QStringLiteral("音频地址或时间戳无效。"));
    }

    void staleStartStopsSilently()
    {
        makeClip(sentence());
        clip->restart();
        // The token changes before control returns to the event loop, so the pending start finds a
        // different session from the one it began in. It must give up without an error, as the
        // user did nothing wrong.
        setActiveAuthToken(QStringLiteral("tok2")); // another session before the player is made
        // A fixed wait, because the test looks for something that must not happen. A player may
        // exist by then, but it must not have been told to play.
        QTest::qWait(50);
        QVERIFY(players.isEmpty() || !players.first()->calls.contains(QStringLiteral("play")));
        QVERIFY(clip->error().isEmpty());
        QVERIFY(!clip->playing());
    }

    // The release is queued, so it may run after the clip is gone and must not depend on it. The
    // shared Control lets the test see it happen.
    void destructionReleasesThePlayer()
    {
        makeClip(sentence());
        startPlaying();
        const auto p = players.first();
        clip.reset();
        QTRY_VERIFY(p->released());
    }
};

// Needs an event loop for the timers and queued work but no window system, so the variant without
// a GUI application is enough.
QTEST_GUILESS_MAIN(DictationClipTest)
#include "tst_dictation_clip.moc"
