// The radio page on the scriptable audio player: a player per attempt, station switching and
// wrap-around, paused stations, stop while connecting, failures and the volume kept between
// players. Every station plays a stand-in address here; nothing outside is reached.
#include "core/audio/listening_audio.h"
#include "core/config.h"
#include "core/platform/platform.h"
#include "features/listening/models/cover_color.h"
#include "features/listening/models/radio_stations.h"
#include "features/listening/screens/radio_screen.h"
#include "support/fake_audio_player.h"
#include "support/memory_platform.h"
#include "support/test_ground.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using Control = FakeAudioPlayer::Control;
using OnPlay = FakeAudioPlayer::OnPlay;

namespace {

// The tests read this constant in two places: as the override installed by init(), and inside the
// recorded "setSource" call. Both sides of a comparison therefore come from one value.
const QString standIn = QStringLiteral("https://radio.test/stand-in.mp3");

} // namespace

// Each test runs between init() and cleanup(). init() registers a factory that gives every new
// fake player its own control and keeps a second reference in m_players. A test clicks on the
// screen, lets the event loop run, then reads the recorded calls or sends player events through
// that control.
class RadioScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> m_platform;
    std::unique_ptr<RadioScreen> m_screen;
    // In order of creation, so at(0) is the first attempt. The shared pointers keep a control
    // usable after the screen has let go of its player, which the checks of released() and of late
    // events depend on.
    QList<std::shared_ptr<Control>> m_players;
    // The factory copies this at the moment it makes a player, so a test has to set it before the
    // click that starts playback. Players that already exist keep the behaviour they were given.
    OnPlay m_onPlay = OnPlay::startPlaying;

    RadioScreen* open()
    {
        m_screen = std::make_unique<RadioScreen>();
        m_screen->resize(800, 900);
        m_screen->show();
        return m_screen.get();
    }

    QToolButton* button(const char* name) const { return m_screen->findChild<QToolButton*>(QLatin1String(name)); }
    QString statusText() const { return m_screen->findChild<QLabel*>(QStringLiteral("stationStatus"))->text(); }
    // Runs the event loop for up to 3 seconds and returns false on a timeout. Starting is
    // asynchronous, so reading playing() right after a click would be too early.
    bool playingNow() const
    {
        return QTest::qWaitFor([&] { return m_screen->playing(); }, 3000);
    }

private Q_SLOTS:
    void init()
    {
        resetProcessValues();
        m_platform = std::make_unique<MemoryPlatform>();
        m_players.clear();
        m_onPlay = OnPlay::startPlaying;
        // The factory captures this and reads m_onPlay at call time. The control is stored before
        // the player is returned, so m_players already holds it when the screen makes its first
        // call on the player.
        Platform::registerAudioPlayer([this] {
            auto control = std::make_shared<Control>();
            control->onPlay = m_onPlay;
            m_players.append(control);
            return std::make_unique<FakeAudioPlayer>(control);
        });
        mutableConfig().radio.streamOverride = standIn;
    }

    void cleanup()
    {
        // The screen goes first, while the platform still exists. The short wait then runs the
        // event loop, so work left behind by closing the screen can finish before the platform is
        // destroyed.
        m_screen.reset();
        QTest::qWait(20);
        m_platform.reset();
        resetProcessValues();
    }

    void stationList()
    {
        const QList<RadioStation>& stations = radioStations();
        QCOMPARE(stations.size(), 42);
        QCOMPARE(stations.at(0).name, QStringLiteral("NPR News"));
        QCOMPARE(stations.at(8).unavailable, std::optional<QString>(QStringLiteral("暂停广播")));
        QVERIFY(!stations.at(8).available());
        QCOMPARE(stations.at(37).nameBoxColor(), QColor(0x6d, 0x53, 0x6e));
        QCOMPARE(stations.at(36).nameBoxColor(), QColor(0x52, 0x65, 0x75));
        QVERIFY(stations.at(39).img.isEmpty());
        QStringList languages;
        for (const RadioStation& s : stations) {
            // A language is added when it differs from the one before it, so the list holds one
            // entry per run of stations. If a language came back after another one, it would
            // appear twice and removeDuplicates() would return more than 0.
            if (languages.isEmpty() || languages.last() != s.language)
                languages.append(s.language);
        }
        QCOMPARE(languages.size(), 13);
        QCOMPARE(languages.removeDuplicates(), 0); // each language is one group
        // The stand-in replaces every stream and drops the logos; a paused station stays silent.
        QCOMPARE(stations.at(3).streamAddress(), standIn);
        QVERIFY(stations.at(3).logoAddress().isEmpty());
        QVERIFY(stations.at(8).streamAddress().isEmpty());
        // The addresses are worked out at each call, so the same station objects give their own
        // stream and logo once the override is empty.
        mutableConfig().radio.streamOverride.clear();
        QCOMPARE(stations.at(3).streamAddress(), stations.at(3).path);
        QCOMPARE(stations.at(3).logoAddress(), stations.at(3).img);
    }

    // The list shows each station's logo, and the name box where a station has none.
    void theListShowsTheLogos()
    {
        // With the override set, logoAddress() is empty, so the loop below would collect no
        // pictures and the red checks would fail.
        mutableConfig().radio.streamOverride.clear();
        QHash<QString, QImage> logos;
        // One plain red picture serves for all logos, so a single pixel tells whether a logo or a
        // name box was drawn.
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        for (const RadioStation& station : radioStations())
            if (!station.logoAddress().isEmpty())
                logos.insert(station.logoAddress(), red);
        RadioListDialog dialog(0, false, false, logos);
        dialog.show();
        // Draws the cover of one row into an image and returns its middle pixel, away from borders
        // and corners.
        const auto centre = [&dialog](int row) {
            QWidget* cover = dialog.findChild<QWidget*>(QStringLiteral("stationRow%1").arg(row))
                                 ->findChild<QWidget*>(QStringLiteral("stationCover"));
            const QImage drawn = cover->grab().toImage();
            return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        };
        QCOMPARE(centre(0), QColor(Qt::red));
        QCOMPARE(centre(3), QColor(Qt::red));
        QVERIFY(radioStations().at(37).img.isEmpty());
        QVERIFY(centre(37) != QColor(Qt::red));
    }

    void opensIdleOnTheFirstStation()
    {
        open();
        QCOMPARE(m_screen->index(), 0);
        QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("stationPlace"))->text(), QStringLiteral("1 / 42"));
        // Opening the page makes no player. The first one is created by pressing play.
        QVERIFY(!m_screen->audio());
        QVERIFY(m_players.isEmpty());
        QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("radioVolumeLabel"))->text(), QStringLiteral("20"));
        // No logo here: the page takes the tint of the name box.
        QTRY_COMPARE(m_screen->pageColor(), playerTint(QColor(0x52, 0x65, 0x75)));
    }

    void switchingStationsUsesANewPlayerEachTime()
    {
        open();
        button("radioPlayButton")->click();
        // Checked before the event loop runs again, so the connecting state has to be set within
        // the click itself.
        QVERIFY(m_screen->connecting());
        QCOMPARE(statusText(), QStringLiteral("正在连接直播…"));
        QVERIFY(playingNow());
        QCOMPARE(statusText(), QString());
        QCOMPARE(m_players.size(), 1);
        QVERIFY(m_players.at(0)->calls.contains(QStringLiteral("setSource ") + standIn));
        // The player takes a fraction while the label shows a percentage: the initial 20 becomes
        // 0.2.
        QVERIFY(m_players.at(0)->calls.contains(QStringLiteral("volume 0.2")));

        button("radioNextButton")->click();
        QTRY_COMPARE(m_players.size(), 2);
        QVERIFY(playingNow());
        QCOMPARE(m_screen->index(), 1);
        QTRY_VERIFY(m_players.at(0)->released());
        QVERIFY(!m_players.at(1)->released());

        // A late event of the first player changes nothing.
        m_players.at(0)->complete();
        QVERIFY(m_screen->playing());
        // The end of the current stream stops it with a text.
        m_players.at(1)->complete();
        QTRY_VERIFY(!m_screen->playing());
        QCOMPARE(statusText(), QStringLiteral("直播已结束，请重试或切换电台。"));
        QTRY_VERIFY(m_players.at(1)->released());
    }

    void wrapsAroundBothWays()
    {
        open();
        button("radioPreviousButton")->click();
        // One step back from index 0 lands on 41, the last of 42 stations. The step forward below
        // returns to 0.
        QTRY_COMPARE(m_screen->index(), 41);
        QVERIFY(playingNow());
        button("radioNextButton")->click();
        QTRY_COMPARE(m_screen->index(), 0);
        QVERIFY(playingNow());
    }

    void pausedStationOnlyShowsItsText()
    {
        open();
        // No player exists yet, so the screen itself has to remember the volume for those made
        // later.
        m_screen->changeVolume(0.5);
        (void)m_screen->select(7);
        QVERIFY(playingNow());
        const qsizetype before = m_players.size();
        button("radioNextButton")->click();
        QTRY_COMPARE(m_screen->index(), 8);
        QCOMPARE(statusText(), QStringLiteral("暂停广播"));
        QVERIFY(!button("radioPlayButton")->isEnabled());
        QVERIFY(!m_screen->playing());
        QTRY_VERIFY(m_players.last()->released());
        // The paused station let go of the player of station 7 and made none of its own, so the
        // count is unchanged.
        QCOMPARE(m_players.size(), before);

        button("radioNextButton")->click();
        QTRY_COMPARE(m_screen->index(), 9);
        QVERIFY(playingNow());
        // The volume set earlier is used by the next player.
        QVERIFY(m_players.last()->calls.contains(QStringLiteral("volume 0.5")));
    }

    void stopWhileConnectingEndsTheAttempt()
    {
        // The fake player accepts play but reports nothing, which holds the screen in the
        // connecting state.
        m_onPlay = OnPlay::nothing;
        open();
        button("radioPlayButton")->click();
        QVERIFY(m_screen->connecting());
        button("radioPlayButton")->click(); // shows stop while connecting
        QVERIFY(!m_screen->connecting());
        QVERIFY(!m_screen->audio());
        QTRY_VERIFY(m_players.at(0)->released());
        // The answer that comes later changes nothing.
        m_players.at(0)->setState(AudioPlayer::State::playing);
        // Gives a queued state change time to reach the screen. Without the wait, the checks below
        // could pass before it was delivered.
        QTest::qWait(20);
        QVERIFY(!m_screen->playing());
        QCOMPARE(statusText(), QString());
    }

    void failedStartSaysSo()
    {
        m_onPlay = OnPlay::fail;
        open();
        button("radioPlayButton")->click();
        QTRY_VERIFY(!m_screen->connecting());
        QVERIFY(!m_screen->playing());
        QCOMPARE(statusText(), QStringLiteral("直播连接失败，请稍后重试或切换电台。"));
        QTRY_VERIFY(m_players.at(0)->released());
    }

    void speakerSetsZero()
    {
        open();
        button("radioMuteButton")->click();
        QCOMPARE(m_screen->volume(), 0.0);
        button("radioMuteButton")->click();
        // A second press leaves the volume at zero: the button does not switch back to the earlier
        // value.
        QCOMPARE(m_screen->volume(), 0.0);
        m_screen->findChild<QSlider*>(QStringLiteral("radioVolumeSlider"))->setValue(50);
        QCOMPARE(m_screen->volume(), 0.5);
        QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("radioVolumeLabel"))->text(), QStringLiteral("50"));
    }
};

// Creates the application object and runs the private slots as tests. The moc file is included
// below because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(RadioScreenTest)
#include "tst_radio_screen.moc"
