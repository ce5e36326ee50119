// One card's audio through the real Qt Multimedia player, offscreen: a listening card's word is
// prepared when the card is shown, plays from that player, and the player is released once it has
// played to its end.
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/common/services/card_audio_player.h"
#include "features/study/flashcard/services/prepared_card_audio.h"
#include "features/study/common/services/study_card_audio_session.h"
#include "platform/qt_audio_player.h"
#include "support/memory_platform.h"
#include "support/pcm_wav.h"
#include "support/run_task.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// The Qt player without sound.
class SilentPlayer : public QtAudioPlayer {
public:
    // The base setter is called by its qualified name because the override below ignores every
    // volume. The player stays at 0.0 whatever level the playback code asks for later.
    SilentPlayer() { QtAudioPlayer::setVolume(0.0); }
    void setVolume(double) override {}
};

} // namespace

class CardAudioQtTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listeningCardPlaysItsWord()
    {
        MemoryPlatform platform;
        QHttpServer server;
        // A 220 Hz sine at 0.3 of full scale. 700 ms gives about 154 cycles: long enough to be
        // seen playing, short enough to reach its end well within the timeouts below.
        const QByteArray wav = synthesizedWav(700ms, [](double t) { return 0.3 * std::sin(2 * M_PI * 220 * t); });
        server.route(QStringLiteral("/media/word.wav"), [wav] { return QHttpServerResponse("audio/wav", wav); });
        // No port is named, so the system picks a free one. A result of 0 means that listening
        // failed, and the address below is built from this number.
        const quint16 port = server.listen(QHostAddress::LocalHost);
        QVERIFY(port > 0);
        const QString address = QStringLiteral("http://127.0.0.1:%1/media/word.wav").arg(port);
        // The factory has to be registered before prepareCurrentAudio() runs, so that the player
        // made for the card is the silent one.
        Platform::registerAudioPlayer([] { return std::make_unique<SilentPlayer>(); });
        setActiveAuthToken(QStringLiteral("tok"));
        QVERIFY(runTask(StudyKeyboardSettings::prepare(QStringLiteral("u1"), QStringLiteral("tok"))).finished);
        StudyKeyboardSettings::update({{"showKeyboard", false}, {"showKeyboardAtTheEnd", true},
                                       {"hideAnswerFeedBack", true}, {"isInChina", true}},
                                      QStringLiteral("tok"));

        // The session, the card and the message list are declared ahead of the playback object,
        // which refers to all three. Locals are destroyed in reverse order, so they outlive it.
        StudyCardAudioSession session;
        CardAudioCard shown;
        const Json word = {{"_id", "6650b1a0c3d4e5f604d00001"}, {"word", "Fenster"}, {"audioFileAlibabaOss", toStd(address)}};
        shown.card = Flashcard(Json{{"_id", "6650b1a0c3d4e5f603c00001"}, {"type", "dictation"}, {"word", word}});
        shown.word = StudyWord(word);
        QStringList snackBars;
        CardAudioPlayback::Screen screen;
        screen.card = [&shown] { return shown; };
        screen.notify = [&snackBars](const QString& text) { snackBars << text; };
        CardAudioPlayback audio(QPointer<StudyCardAudioSession>(&session), screen);

        audio.prepareCurrentAudio();
        QVERIFY(audio.preparedAudio());
        const std::shared_ptr<CardAudioPlayer> player = audio.preparedAudio()->player();
        QVERIFY(player);
        // A task that gives no value within 15 s counts as false here, just like one that answers
        // false.
        QVERIFY(runTask(audio.preparedAudio()->ready(), 15s).value.value_or(false));

        audio.autoplayListening();
        // The job is tested before its player, as either may still be missing while the event loop
        // is being run.
        QTRY_VERIFY_WITH_TIMEOUT(audio.currentJob() && audio.currentJob()->player, 5000);
        // Comparing the pointers shows that the job took over the prepared player and did not make
        // a second one.
        QCOMPARE(audio.currentJob()->player, player);
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), AudioPlayer::State::playing, 15000);
        QVERIFY(session.contains(player));
        // Once only for this card.
        audio.autoplayListening();
        QCOMPARE(audio.currentJob()->player, player);

        // Played to its end: the registry lets the player go.
        QTRY_VERIFY_WITH_TIMEOUT(!session.contains(player), 15000);
        // The shared pointer held by this test keeps the object alive after the session has
        // dropped it, so its released state can still be asked.
        QTRY_VERIFY_WITH_TIMEOUT(player->isReleased(), 5000);
        QVERIFY2(snackBars.isEmpty(), qPrintable(snackBars.join(u", ")));
        setActiveAuthToken({});
    }
};

QTEST_MAIN(CardAudioQtTest)
#include "tst_card_audio_qt.moc"
