// The card audio of a flashcard screen over the scriptable player and the fake service: one job at
// a time and what replacing it stops, the fall-backs from stream to download, clips prepared ahead
// and handed over, the generated answer audio, and the release of every player and request when
// the study visit ends.
#include "core/audio/audio_compatibility.h"
#include "core/config.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/common/services/card_audio_player.h"
#include "features/study/flashcard/services/prepared_card_audio.h"
#include "features/study/common/services/study_card_audio_session.h"
#include "support/fake_audio_player.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

#include <memory>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using Control = FakeAudioPlayer::Control;
using OnPlay = FakeAudioPlayer::OnPlay;

const QString kCardId = QStringLiteral("6650b1a0c3d4e5f603c00001");

QByteArray wavBytes()
{
    QByteArray wav("RIFF");
    wav.append(QByteArray(4, '\0')).append("WAVEfmt ").append(QByteArray(200, '\0'));
    return wav;
}

// Runs the task to its end; false when it did not end in time or failed.
template <class T> bool runTaskFor(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    const auto outcome = runTask(std::move(task), timeout);
    return outcome.finished && !outcome.error;
}

} // namespace

Q_DECLARE_METATYPE(qv::test::FakeAudioPlayer::OnPlay)

class CardAudioPlaybackTest : public QObject, ServiceTestCase {
    Q_OBJECT

    std::unique_ptr<StudyCardAudioSession> session;
    std::unique_ptr<CardAudioPlayback> audio;
    QList<std::shared_ptr<Control>> players;
    // What the players do on play(), in the order they are made (then: start playing).
    QList<OnPlay> onPlays;
    // The players made from this index on never learn their source's duration.
    int silentFrom = 1000;
    CardAudioCard shown;
    QStringList snackBars;
    std::function<std::shared_ptr<PreparedCardAudio>(const QString&)> batch;

    QString url(const QString& name) const { return service->url(QStringLiteral("/audio/") + name).toString(); }

    // The card shown: one of `type` whose word has `fields`.
    void show(const char* type, Json fields = Json::object(), const QString& id = kCardId)
    {
        shown = CardAudioCard();
        shown.card = Flashcard(Json{{"_id", toStd(id)}, {"type", type}, {"language", "German"}, {"word", fields}});
        shown.word = StudyWord(fields);
        shown.answered = true;
        shown.correct = true;
    }

    QString firstCall(int player) const { return players.value(player) ? players.at(player)->calls.value(0) : QString(); }
    bool played(int player) const { return players.at(player)->calls.contains(QStringLiteral("play")); }

private Q_SLOTS:
    void init()
    {
        startCase();
        mutableConfig().cardAudio.startLimit = 300ms;
        mutableConfig().cardAudio.commandLimit = 300ms;
        mutableConfig().cardAudio.prepareLimit = 300ms;
        mutableConfig().audioCompatibility.receiveTimeout = 2s;
        service->on("GET", QStringLiteral("/audio/a.wav"), FakeReply::raw(200, wavBytes(), "audio/wav"));
        service->on("GET", QStringLiteral("/audio/b.wav"), FakeReply::raw(200, wavBytes(), "audio/wav"));
        service->on("GET", QStringLiteral("/audio/missing.wav"), FakeReply::text("<html>not here</html>", 404));
        players.clear();
        onPlays.clear();
        silentFrom = 1000;
        snackBars.clear();
        batch = nullptr;
        Platform::registerAudioPlayer([this]() -> std::unique_ptr<AudioPlayer> {
            const int index = int(players.size());
            std::unique_ptr<FakeAudioPlayer> player = index >= silentFrom ? std::make_unique<FakeAudioPlayer>()
                                                                          : std::make_unique<LoadingFakeAudioPlayer>();
            player->control()->onPlay = onPlays.value(index, OnPlay::startPlaying);
            players.append(player->control());
            return player;
        });
        setActiveAuthToken(QStringLiteral("tok1"));
        // The audio region is known: a listening card's word can be prepared.
        QVERIFY(runTask(StudyKeyboardSettings::prepare(u"u1"_s, u"tok1"_s)).finished);
        StudyKeyboardSettings::update({{"showKeyboard", false}, {"showKeyboardAtTheEnd", true},
                                       {"hideAnswerFeedBack", true}, {"isInChina", true}},
                                      u"tok1"_s);
        session = std::make_unique<StudyCardAudioSession>();
        CardAudioPlayback::Screen screen;
        screen.card = [this] { return shown; };
        screen.notify = [this](const QString& text) { snackBars << text; };
        screen.takePreparedAudio = [this](const QString& address) { return batch ? batch(address) : nullptr; };
        audio = std::make_unique<CardAudioPlayback>(QPointer<StudyCardAudioSession>(session.get()), screen);
        show("word", Json{{"audioFileAlibabaOss", toStd(url(u"a.wav"_s))}});
    }

    void cleanup()
    {
        audio.reset();
        session.reset();
        QTest::qWait(20);
        // Each case downloads afresh.
        discardLocalAudioCopies();
        endCase();
    }

    // A job replaced while its first source is still loading starts nothing, whatever replaced it.
    void replacedBeforeTheFirstPlay_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("anotherPlays");
        QTest::newRow("the next card") << "nextCard" << false;
        QTest::newRow("another clip") << "anotherClip" << true;
        QTest::newRow("stopped") << "stop" << false;
        QTest::newRow("another session") << "session" << false;
        QTest::newRow("the visit closed") << "visit" << false;
    }
    void replacedBeforeTheFirstPlay()
    {
        QFETCH(QString, replacement);
        QFETCH(bool, anotherPlays);
        show("gender", Json{{"genderedAudio", toStd(url(u"a.wav"_s))}});
        audio->prepareCurrentAudio();
        QVERIFY(audio->preparedAudio());
        QVERIFY(!audio->preparedAudio()->settled());
        fireAndForget(audio->playCardAnswer(*shown.word));
        // The playback now waits for the prepared clip.
        if (replacement == QStringLiteral("nextCard"))
            audio->cancelAudio(true);
        else if (replacement == QStringLiteral("anotherClip"))
            audio->play(url(u"b.wav"_s));
        else if (replacement == QStringLiteral("stop"))
            audio->cancelAudio();
        else if (replacement == QStringLiteral("session"))
            setActiveAuthToken(QStringLiteral("tok2"));
        else
            session->dispose();

        QTRY_VERIFY(players.first()->released());
        QTest::qWait(100);
        QVERIFY2(!played(0), qPrintable(players.first()->calls.join(u", "_s)));
        QCOMPARE(players.size(), anotherPlays ? 2 : 1);
        if (anotherPlays)
            QTRY_COMPARE(players.at(1)->state, AudioPlayer::State::playing);
        QVERIFY(snackBars.isEmpty());
    }

    // A clip that already plays finishes when the card changes; stopping ends it at once.
    void playingClipAndTheNextCard()
    {
        audio->play(url(u"a.wav"_s));
        QTRY_COMPARE(players.value(0) ? players.first()->state : AudioPlayer::State::stopped, AudioPlayer::State::playing);
        audio->cancelAudio(true);
        QTest::qWait(50);
        QVERIFY(!players.first()->released());
        players.first()->complete();
        QTRY_VERIFY(players.first()->released());

        audio->play(url(u"b.wav"_s));
        QTRY_COMPARE(players.size() == 2 ? players.at(1)->state : AudioPlayer::State::stopped, AudioPlayer::State::playing);
        // A new clip stops the one that plays.
        audio->play(url(u"a.wav"_s));
        QTRY_VERIFY(players.at(1)->released());
        QTRY_COMPARE(players.size() == 3 ? players.at(2)->state : AudioPlayer::State::stopped, AudioPlayer::State::playing);
        QVERIFY(snackBars.isEmpty());
    }

    void fallBacks_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QList<OnPlay>>("onPlay");
        QTest::addColumn<QStringList>("sources"); // per player: a name streamed, or "file" for a local copy
        QTest::addColumn<bool>("failed");
        QTest::newRow("the first stream plays") << QStringList{u"a.wav"_s} << QList<OnPlay>{} << QStringList{u"a.wav"_s} << false;
        QTest::newRow("the backup stream") << QStringList{u"a.wav"_s, u"b.wav"_s} << QList<OnPlay>{OnPlay::fail}
                                           << QStringList{u"a.wav"_s, u"b.wav"_s} << false;
        QTest::newRow("streams fail: a local copy") << QStringList{u"a.wav"_s, u"b.wav"_s}
                                                    << QList<OnPlay>{OnPlay::fail, OnPlay::fail}
                                                    << QStringList{u"a.wav"_s, u"b.wav"_s, u"file"_s} << false;
        QTest::newRow("a stream that never starts") << QStringList{u"a.wav"_s} << QList<OnPlay>{OnPlay::nothing}
                                                    << QStringList{u"a.wav"_s, u"file"_s} << false;
        // The downloads fail before a player gets a source.
        QTest::newRow("every way fails") << QStringList{u"missing.wav"_s, u"a.wav"_s} << QList<OnPlay>{OnPlay::fail, OnPlay::fail, OnPlay::fail, OnPlay::fail}
                                         << QStringList{u"missing.wav"_s, u"a.wav"_s, u""_s, u"file"_s} << true;
    }
    void fallBacks()
    {
        QFETCH(QStringList, urls);
        QFETCH(QList<OnPlay>, onPlay);
        QFETCH(QStringList, sources);
        QFETCH(bool, failed);
        onPlays = onPlay;
        CardClipOptions options;
        for (qsizetype i = 1; i < urls.size(); ++i)
            options.fallbackUrls << url(urls.at(i));
        QVERIFY(runTaskFor(audio->playUrl(url(urls.first()), options), 10s));
        QCOMPARE(players.size(), sources.size());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString call = firstCall(int(i));
            if (sources.at(i) == QStringLiteral("file"))
                QVERIFY2(call.startsWith(QStringLiteral("setSource file:")), qPrintable(call));
            else if (sources.at(i).isEmpty())
                QVERIFY2(!call.startsWith(u"setSource"_s), qPrintable(call));
            else
                QCOMPARE(call, QStringLiteral("setSource ") + url(sources.at(i)));
        }
        // Every player but the one that plays is released.
        for (qsizetype i = 0; i + 1 < players.size(); ++i)
            QTRY_VERIFY(players.at(i)->released());
        QCOMPARE(players.last()->state == AudioPlayer::State::playing, !failed);
        QCOMPARE(snackBars, failed ? QStringList{QStringLiteral("语音播放失败，请重试。")} : QStringList());
    }

    // An option's pronunciation comes from the configured storage of its card's language.
    void optionPronunciation_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("clip"); // the path asked for
        QTest::addColumn<bool>("served");
        QTest::newRow("German") << QStringLiteral("German") << QStringLiteral("/pron-de/Tage.mp3") << true;
        QTest::newRow("French") << QStringLiteral("French") << QStringLiteral("/pron-fr/Tage.mp3") << true;
        QTest::newRow("missing clip") << QStringLiteral("German") << QStringLiteral("/pron-de/Tage.mp3") << false;
    }
    void optionPronunciation()
    {
        QFETCH(QString, language);
        QFETCH(QString, clip);
        QFETCH(bool, served);
        mutableConfig().cardAudio.pronunciationStorage = service->url(QStringLiteral("/pron-de")).toString();
        mutableConfig().cardAudio.frenchPronunciationStorage = service->url(QStringLiteral("/pron-fr")).toString();
        service->on("GET", clip, served ? FakeReply::raw(200, wavBytes(), "audio/mpeg") : FakeReply::text("no", 404));
        if (!served)
            onPlays = {OnPlay::fail, OnPlay::fail, OnPlay::fail};
        shown.card = Flashcard(Json{{"_id", toStd(kCardId)}, {"type", "multiple_choice"}, {"language", toStd(language)}});
        audio->playOption(QStringLiteral("Tage"));
        QTRY_VERIFY(!players.isEmpty());
        QCOMPARE(firstCall(0), QStringLiteral("setSource ") + service->url(clip).toString());
        if (served) {
            QTRY_COMPARE(players.first()->state, AudioPlayer::State::playing);
            QVERIFY(snackBars.isEmpty());
        } else {
            QTRY_COMPARE(snackBars, QStringList{QStringLiteral("语音播放失败，请重试。")});
        }
    }

    // A clip prepared ahead (by the screen or the review batch) starts without a new source.
    void preparedClips_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the screen's") << "screen";
        QTest::newRow("the review batch's") << "batch";
    }
    void preparedClips()
    {
        QFETCH(QString, from);
        show("dictation", Json{{"audioFileAlibabaOss", toStd(url(u"a.wav"_s))}});
        QStringList asked;
        std::shared_ptr<PreparedCardAudio> batchClip;
        if (from == QStringLiteral("batch")) {
            batchClip = PreparedCardAudio::create(url(u"a.wav"_s));
            batch = [&](const QString& address) {
                asked << address;
                return std::exchange(batchClip, nullptr);
            };
        }
        audio->prepareCurrentAudio();
        QVERIFY(audio->preparedAudio());
        QCOMPARE(players.size(), 1);
        QVERIFY(runTaskFor(audio->playWord(*shown.word), 5s));
        QCOMPARE(players.size(), 1);
        QCOMPARE(players.first()->calls, (QStringList{QStringLiteral("setSource ") + url(u"a.wav"_s), QStringLiteral("play")}));
        QCOMPARE(players.first()->state, AudioPlayer::State::playing);
        QVERIFY(!audio->preparedAudio());
        if (from == QStringLiteral("batch"))
            QCOMPARE(asked, QStringList{url(u"a.wav"_s)});
    }

    // A prepared clip whose source is not set within its time fails the first attempt only.
    void preparedClipThatNeverLoads()
    {
        silentFrom = 0;
        show("dictation", Json{{"audioFileAlibabaOss", toStd(url(u"a.wav"_s))}});
        audio->prepareCurrentAudio();
        silentFrom = 1000;
        QVERIFY(runTaskFor(audio->playWord(*shown.word), 5s));
        QCOMPARE(players.size(), 2);
        QTRY_VERIFY(players.first()->released());
        QVERIFY(!played(0));
        QVERIFY2(firstCall(1).startsWith(QStringLiteral("setSource file:")), qPrintable(firstCall(1)));
        QCOMPARE(players.at(1)->state, AudioPlayer::State::playing);
        QVERIFY(snackBars.isEmpty());
    }

    // Generated answer audio: prepared when the card is shown, taken over by the right answer,
    // then kept, so that the service is asked once per card.
    void generatedAnswerAudio()
    {
        const QString path = QStringLiteral("/api/v1/examples/cards/") + kCardId + QStringLiteral("/audio");
        service->on("POST", path, FakeReply::json({{"status", "success"}, {"audio_url", toStd(url(u"b.wav"_s))}}));
        show("plural");
        audio->prepareCurrentAudio();
        QVERIFY(audio->preparingGenerated());
        QVERIFY(service->waitForRequest("POST", path));
        QVERIFY(runTaskFor(audio->playCardAnswer(*shown.word), 5s));
        QCOMPARE(service->count("POST", path), 1);
        QVERIFY(!service->lastRequest("POST", path)->body.size());
        QCOMPARE(players.size(), 1);
        QCOMPARE(players.first()->calls, (QStringList{QStringLiteral("setSource ") + url(u"b.wav"_s), QStringLiteral("play")}));

        // Again (the arrow key): the address is known.
        QVERIFY(runTaskFor(audio->playCardAnswer(*shown.word), 5s));
        QCOMPARE(service->count("POST", path), 1);
        QTRY_VERIFY(players.first()->released());
        QCOMPARE(players.at(1)->state, AudioPlayer::State::playing);
        QCOMPARE(audio->generatedKeys(), QStringList{kCardId});
    }

    // The answer of an answer card is sent as typed, the card id as one path segment; a failure
    // says how to try again.
    void generatedFromTheAnswer()
    {
        const QString id = QStringLiteral("ab/c d");
        const QString path = QStringLiteral("/api/v1/examples/cards/ab%2Fc%20d/audio");
        service->on("POST", path, FakeReply::json({{"status", "error"}}));
        show("custom", Json::object(), id);
        shown.answer = QStringLiteral("Guten Tag!");
        audio->prepareCurrentAudio();
        QVERIFY(!audio->preparingGenerated());
        QVERIFY(runTaskFor(audio->playCardAnswer(*shown.word), 5s));
        QCOMPARE(service->count("POST", path), 1);
        QCOMPARE(service->lastRequest("POST", path)->json(), (Json{{"answer", "Guten Tag!"}}));
        QCOMPARE(snackBars, QStringList{QStringLiteral("语音合成失败，请按方向键重试。")});

        // An answer that is no word plays nothing and asks nothing.
        shown.answer = QStringLiteral("1 Apfel");
        QVERIFY(runTaskFor(audio->playCardAnswer(*shown.word), 5s));
        QCOMPARE(service->count("POST", path), 1);
        QVERIFY(players.isEmpty());
    }

    // Spoken feedback on the word form plays only while the card's answer is unchanged.
    void wordFormFeedback()
    {
        const QString path = QStringLiteral("/api/v1/examples/cards/") + kCardId + QStringLiteral("/feedback-audio");
        service->on("POST", path, FakeReply::json({{"status", "success"}, {"audio_url", toStd(url(u"a.wav"_s))}}).withDelay(100ms));
        show("plural");
        QVERIFY(runTaskFor(audio->playWordFormFeedback(), 5s));
        QCOMPARE(service->lastRequest("POST", path)->json(), (Json{{"correct", true}}));
        QCOMPARE(players.size(), 1);

        // The card moved on while the service answered: nothing plays.
        fireAndForget(audio->playWordFormFeedback());
        QVERIFY(service->waitForRequest("POST", path, 2));
        shown.generation = 1;
        QTest::qWait(300);
        QCOMPARE(players.size(), 1);
        QVERIFY(snackBars.isEmpty());
    }

    // Closing the study page stops every player and request; whatever arrives later cleans up after itself.
    void closingTheVisitReleasesEverything()
    {
        const QString generated = QStringLiteral("/api/v1/examples/cards/") + kCardId + QStringLiteral("/audio");
        QList<FakeResponder> pending;
        service->onDeferred("POST", generated, [&](const FakeRequest&, FakeResponder responder) { pending << responder; });
        audio->play(url(u"a.wav"_s));
        QTRY_COMPARE(players.value(0) ? players.first()->state : AudioPlayer::State::stopped, AudioPlayer::State::playing);
        // A generated preparation in flight, and a prepared recording of the batch.
        show("plural");
        audio->prepareCurrentAudio();
        const std::shared_ptr<PreparedCardAudio> upcoming = PreparedCardAudio::create(url(u"b.wav"_s));
        QVERIFY(service->waitForRequest("POST", generated));
        audio->cancelAudio(true);

        session->dispose();
        QTRY_VERIFY(players.first()->released());
        QTRY_VERIFY(!pending.first().isPending());
        upcoming->discard();
        QTRY_VERIFY(players.at(1)->released());

        // Screen disposal after the visit ended: nothing is left to play.
        audio->dispose();
        audio->play(url(u"a.wav"_s));
        QTest::qWait(100);
        QCOMPARE(players.size(), 2);
        QVERIFY(snackBars.isEmpty());
    }
};

QTEST_MAIN(CardAudioPlaybackTest)
#include "tst_card_audio_playback.moc"
