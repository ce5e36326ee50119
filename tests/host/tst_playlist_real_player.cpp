// One downloaded playlist item played by the player page through the real Qt Multimedia player,
// offscreen: start, the end of the item, and a fresh start after it.
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "core/storage/offline_store.h"
#include "features/listening/screens/playlist_screen.h"
#include "platform/qt_audio_player.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using namespace qv;
using namespace qv::test;

namespace {

// A mono 16-bit PCM WAV file of a 440 Hz tone.
QByteArray toneWav(int milliseconds)
{
    // The header takes 44 bytes and each sample two. For 600 ms that is 13230 samples, 26460 bytes
    // of sound and a file of 26504 bytes.
    constexpr int rate = 22050;
    // The product is an int, so lengths above about 97 seconds would overflow it.
    const int samples = rate * milliseconds / 1000;
    // The buffer starts uninitialized, so the header writes and the loop together must cover every
    // byte.
    QByteArray wav(44 + samples * 2, Qt::Uninitialized);
    char* out = wav.data();
    // The four x characters only hold the place of the size written next, which leaves out the
    // first eight bytes of the file: 26496 for the 600 ms tone.
    std::memcpy(out, "RIFFxxxxWAVEfmt ", 16);
    qToLittleEndian<quint32>(quint32(wav.size() - 8), out + 4);
    qToLittleEndian<quint32>(16, out + 16);
    qToLittleEndian<quint16>(1, out + 20);
    qToLittleEndian<quint16>(1, out + 22);
    qToLittleEndian<quint32>(rate, out + 24);
    // Bytes per second, 44100 here, followed by bytes per sample frame and bits per sample. All
    // three must agree with mono 16-bit sound.
    qToLittleEndian<quint32>(rate * 2, out + 28);
    qToLittleEndian<quint16>(2, out + 32);
    qToLittleEndian<quint16>(16, out + 34);
    std::memcpy(out + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(samples * 2), out + 40);
    // The peak of 8000 stays well inside the 16-bit range, so no sample wraps around.
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))), out + 44 + 2 * i);
    return wav;
}

} // namespace

// Plays a short generated tone through PlaylistScreen with QtAudioPlayer behind it. The case lays
// the tone out in the offline store as a finished download, lets a fake service list the same
// item, then presses the play button and waits for the page's state to change. The data directory
// is redirected before the store is first opened, so the download lands in a temporary folder.
class PlaylistRealPlayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // Must come before anything asks for the data location, or the test would write into the
        // user's own data.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }

    void playsAnItemToItsEnd()
    {
        MemoryPlatform platform;
        Platform::registerAudioPlayer([] {
            // The pointer is converted to the base type by hand, so that the lambda returns a
            // pointer to AudioPlayer rather than to the concrete class.
            auto player = std::make_unique<QtAudioPlayer>();
            return std::unique_ptr<AudioPlayer>(std::move(player));
        });
        FakeService service;
        resetConfig();
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("token-1"));
        setActiveUserId(QStringLiteral("user-1"));
        // The audio address uses a reserved domain that does not resolve, so the item can only
        // play from the copy on the device.
        const Json item = {{"_id", "id1"}, {"name", "Lektion 1"}, {"audio", "https://storage.example/tone.wav"},
                           {"img", ""}, {"moduleElement", "unit1"}};
        // The item is downloaded: its audio is played from the device.
        const QByteArray tone = toneWav(600);
        {
            // The folder depends on the course and the item, so both must match what the playlist
            // reply below names. The recorded audioBytes is the real size of the file, and the
            // closing check confirms that the store accepts the item as downloaded before the page
            // relies on it.
            const OfflineStore store = resultOf(OfflineStore::open());
            const QString folder = store.itemFolder(QStringLiteral("c1"), item);
            QVERIFY(QDir().mkpath(folder));
            QFile audio(folder + QStringLiteral("/audio.wav"));
            QVERIFY(audio.open(QIODevice::WriteOnly));
            audio.write(tone);
            audio.close();
            Json ready = item;
            ready["audioBytes"] = tone.size();
            resultOf(store.write(folder + QStringLiteral("/ready.json"), ready));
            resultOf(store.write(folder + QStringLiteral("/original.json"), Json{{"success", true}, {"paragraphs", Json::array()}}));
            QVERIFY(store.downloaded(QStringLiteral("c1"), item));
        }
        // Registered before the page exists, since the page loads its list without being asked.
        service.on("GET", QStringLiteral("/api/v1/library/playlist"),
                   FakeReply::json({{"success", true}, {"playlist", Json::array({item})}, {"course", "c1"}}));

        {
            // The page lives in its own block, so it and its playback are gone before the session
            // is cleared below.
            PlaylistScreen page;
            page.resize(600, 900);
            page.show();
            QVERIFY(QTest::qWaitFor([&] { return !page.loading(); }, 5000));
            QCOMPARE(page.items().size(), 1);
            page.setVolume(0.0); // silent on machines with speakers
            // With autoplay off, playback starts only from the button presses here.
            page.setAutoplay(false);
            auto* play = page.findChild<QToolButton*>(QStringLiteral("playButton"));
            play->click();
            // Starting is asynchronous, so the state is awaited rather than checked right after
            // the click.
            QVERIFY(QTest::qWaitFor([&] { return page.playing(); }, 10000));
            QCOMPARE(play->text(), QStringLiteral("暂停"));
            QCOMPARE(page.findChild<QLabel*>(QStringLiteral("itemCounter"))->text(), QStringLiteral("1 / 1 · 已下载"));
            // Played to its end: "播放" again, and the next press starts afresh.
            QVERIFY(QTest::qWaitFor([&] { return !page.playing() && !page.prepared(); }, 10000));
            QCOMPARE(play->text(), QStringLiteral("播放"));
            QCOMPARE(page.findChild<QLabel*>(QStringLiteral("durationLabel"))->text(), QStringLiteral("0:00"));
            // The page is no longer prepared at this point, so this press has to set the item up
            // again. The second playback must also end by itself.
            play->click();
            QVERIFY(QTest::qWaitFor([&] { return page.playing(); }, 10000));
            QVERIFY(QTest::qWaitFor([&] { return !page.playing(); }, 10000));
        }
        setActiveUserId({});
        setActiveAuthToken({});
        ApiClient::resetForTests();
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(PlaylistRealPlayerTest)
#include "tst_playlist_real_player.moc"
