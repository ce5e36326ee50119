/*
 * Plays a generated 300 ms tone through QtAudioPlayer and checks what comes back through its
 * callbacks. The fixture writes the tone and a file of non-audio bytes to a temporary directory,
 * and serves the tone again as a one-segment HLS playlist over local HTTP. A Recorder gathers the
 * events, while QTRY macros and qWait keep the event loop turning until a state or count appears.
 * The cases run from full playback, through pause, seek and stop, to failed sources and a player
 * destroyed or released in use.
 */
#include "platform/audio_player_loader.h"
#include "platform/qt_audio_player.h"
#include "support/pcm_wav.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// A 440 Hz sine wave.
QByteArray sineWav(std::chrono::milliseconds length)
{
    // With t in seconds the peak is 12000 / 32767, about 0.37, so the samples stay well inside -1
    // to 1.
    return test::synthesizedWav(length, [](double t) { return 12000.0 / 32767.0 * std::sin(2.0 * M_PI * 440.0 * t); });
}

// Everything the player reported, in order.
struct Recorder {
    QList<AudioPlayer::State> states;
    QList<std::chrono::milliseconds> positions;
    QList<std::chrono::milliseconds> durations;
    int completions = 0;
    QStringList failures;

    // The lambdas hold this, so the Recorder has to stay at one address for as long as a player
    // may call them.
    AudioPlayer::Callbacks callbacks()
    {
        AudioPlayer::Callbacks c;
        c.stateChanged = [this](AudioPlayer::State s) { states.append(s); };
        c.positionChanged = [this](std::chrono::milliseconds p) { positions.append(p); };
        c.durationChanged = [this](std::chrono::milliseconds d) { durations.append(d); };
        c.completed = [this] { ++completions; };
        c.failed = [this](const QString& text) { failures.append(text); };
        return c;
    }
};

} // namespace

class TestQtAudioPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_wavBytes = sineWav(300ms);
        m_wav = writeFile(QStringLiteral("tone.wav"), m_wavBytes);
        // The name says MP3 but the content is one repeated byte: the file opens, and the failure
        // has to come from its content.
        m_garbage = writeFile(QStringLiteral("garbage.mp3"), QByteArray(4096, '\x5a'));

        // An HLS playlist of one segment, and a missing address, on 127.0.0.1.
        const QByteArray segment = m_wavBytes;
        // The relative name segment0.wav resolves against the playlist's path to
        // /live/segment0.wav, the next route. The ENDLIST tag makes the list finite, so playback
        // can reach an end.
        m_server.route(QStringLiteral("/live/list.m3u8"), [] {
            return QHttpServerResponse("application/vnd.apple.mpegurl",
                                       "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                                       "#EXTINF:0.3,\nsegment0.wav\n#EXT-X-ENDLIST\n");
        });
        m_server.route(QStringLiteral("/live/segment0.wav"), [segment] { return QHttpServerResponse("audio/wav", segment); });
        // Without a port argument the system picks a free one; 0 would mean that listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port > 0);
    }

    void playsToCompletion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("local file") << QStringLiteral("file");
        QTest::newRow("HLS playlist") << QStringLiteral("hls");
    }
    void playsToCompletion()
    {
        QFETCH(QString, kind);
        const QUrl source = kind == QLatin1String("file") ? QUrl::fromLocalFile(m_wav) : address(QStringLiteral("/live/list.m3u8"));
        QtAudioPlayer player;
        Recorder rec;
        player.setCallbacks(rec.callbacks());
        player.setVolume(0.0); // silent on machines with speakers
        player.setRate(1.0);
        QVERIFY(!player.hasBackend()); // nothing of Qt Multimedia before it is needed

        player.setSource(source);
        QVERIFY(player.hasBackend());
        QCOMPARE(player.source(), source);
        player.play();
        // Counting failures too lets a failed playback end the wait at once instead of after ten
        // seconds; the next check then tells which it was.
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions + int(rec.failures.size()), 1, 10000);
        QVERIFY2(rec.failures.isEmpty(), qPrintable(rec.failures.join(u'\n')));

        QCOMPARE(player.state(), AudioPlayer::State::completed);
        QCOMPARE(rec.states.constLast(), AudioPlayer::State::completed);
        QVERIFY(rec.states.contains(AudioPlayer::State::playing));
        // The end is reported as the end, not as a stop on the way there.
        QVERIFY(!rec.states.contains(AudioPlayer::State::stopped));
        QVERIFY(!rec.durations.isEmpty());
        // Anything from 260 to 340 ms passes for the 300 ms tone.
        QVERIFY2(qAbs(rec.durations.constLast().count() - 300) <= 40, qPrintable(QString::number(rec.durations.constLast().count())));
        QVERIFY(qAbs(player.duration().count() - 300) <= 40);
        QVERIFY(!rec.positions.isEmpty());
        // Equal neighbours pass; a position that goes back does not.
        QVERIFY(std::is_sorted(rec.positions.cbegin(), rec.positions.cend()));
        QVERIFY(rec.positions.constLast() >= 250ms);

        if (kind == QLatin1String("file")) {
            // Played again after its end, it starts over and ends once more.
            player.play();
            // The count is never reset, so the second end makes it 2.
            QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 2, 10000);
        }
    }

    // The program makes its players through the audio module, loaded when the first one is made.
    void moduleMakesWorkingPlayers()
    {
        auto player = createModuleAudioPlayer(QStringLiteral(QV_AUDIO_MODULE));
        QVERIFY(player);
        Recorder rec;
        player->setCallbacks(rec.callbacks());
        player->setVolume(0.0);
        player->setSource(QUrl::fromLocalFile(m_wav));
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions + int(rec.failures.size()), 1, 10000);
        QVERIFY2(rec.failures.isEmpty(), qPrintable(rec.failures.join(u'\n')));
        // A second player has to come out of the module when it is already loaded.
        QVERIFY(createModuleAudioPlayer(QStringLiteral(QV_AUDIO_MODULE)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, createModuleAudioPlayer(m_wav + QStringLiteral(".missing.so")));
    }

    void pauseSeekAndStop()
    {
        QtAudioPlayer player;
        Recorder rec;
        player.setCallbacks(rec.callbacks());
        player.setVolume(0.0);
        player.setSource(QUrl::fromLocalFile(m_wav));
        player.play();
        // Playback has to be running before pause() is called, and paused before the seek, so that
        // the position stays near 200 ms while it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), AudioPlayer::State::playing, 10000);

        player.pause();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), AudioPlayer::State::paused, 5000);
        QCOMPARE(rec.states.constLast(), AudioPlayer::State::paused);
        player.seek(200ms);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.position().count() - 200) <= 30, 5000);

        player.stop();
        // No wait here: stop() has to change the state and report it before it returns.
        QCOMPARE(player.state(), AudioPlayer::State::stopped);
        QCOMPARE(rec.states.constLast(), AudioPlayer::State::stopped);
        // Gives a late completion event time to arrive; a stop must not count as an end.
        QTest::qWait(100);
        QCOMPARE(rec.completions, 0);
        QCOMPARE(player.state(), AudioPlayer::State::stopped);
    }

    void reportsFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << QStringLiteral("missing");
        QTest::newRow("not audio") << QStringLiteral("garbage");
        QTest::newRow("HTTP 404") << QStringLiteral("404");
    }
    // Whatever is wrong with the source, the outcome is the same: a failure text, failed as the
    // last state, and no completion.
    void reportsFailures()
    {
        QFETCH(QString, kind);
        QUrl source;
        if (kind == QLatin1String("missing"))
            source = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("nowhere.wav")));
        else if (kind == QLatin1String("garbage"))
            source = QUrl::fromLocalFile(m_garbage);
        else
            source = address(QStringLiteral("/live/gone.m3u8"));
        QtAudioPlayer player;
        Recorder rec;
        player.setCallbacks(rec.callbacks());
        player.setSource(source);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(!rec.failures.isEmpty(), 10000);
        QCOMPARE(player.state(), AudioPlayer::State::failed);
        QCOMPARE(rec.states.constLast(), AudioPlayer::State::failed);
        QCOMPARE(rec.completions, 0);
    }

    void callbacksMayEndThePlayer()
    {
        // The owner drops the player from inside its own completion callback.
        auto player = std::make_unique<QtAudioPlayer>();
        int completions = 0;
        AudioPlayer::Callbacks callbacks;
        // The lambda destroys the player that is calling it, so that player must not touch its own
        // members after the callback returns.
        callbacks.completed = [&] {
            ++completions;
            player.reset();
        };
        player->setCallbacks(callbacks);
        player->setVolume(0.0);
        player->setSource(QUrl::fromLocalFile(m_wav));
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(!player, 10000);
        QTest::qWait(200); // the Qt Multimedia objects go on the next turns
        QCOMPARE(completions, 1);

        // A player released while it plays stays silent and does nothing more.
        QtAudioPlayer released;
        Recorder rec;
        released.setCallbacks(rec.callbacks());
        released.setVolume(0.0);
        released.setSource(QUrl::fromLocalFile(m_wav));
        released.play();
        QTRY_COMPARE_WITH_TIMEOUT(released.state(), AudioPlayer::State::playing, 10000);
        released.release();
        // Taken after release(), so anything release() itself reported is in the baseline.
        const int events = int(rec.states.size() + rec.positions.size() + rec.durations.size());
        QVERIFY(!released.hasBackend());
        // After release() both calls have to be ignored: neither may bring a backend into being
        // again.
        released.play();
        released.setSource(QUrl::fromLocalFile(m_wav));
        QVERIFY(!released.hasBackend());
        // Twice the tone's length, so playback that had gone on would have reached its end and
        // shown up in the counts.
        QTest::qWait(600);
        QCOMPARE(int(rec.states.size() + rec.positions.size() + rec.durations.size()), events);
        QCOMPARE(rec.completions, 0);
        QCOMPARE(released.state(), AudioPlayer::State::stopped);
    }

private:
    // Gives the full path, or an empty string when the file can't be opened or takes fewer bytes
    // than given.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // The path has to start with a slash, because the pattern puts nothing between it and the
    // port.
    QUrl address(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

    QTemporaryDir m_dir;
    QByteArray m_wavBytes;
    QString m_wav;
    QString m_garbage;
    QHttpServer m_server;
    int m_port = 0;
};

QTEST_MAIN(TestQtAudioPlayer)
#include "tst_qt_audio_player.moc"
