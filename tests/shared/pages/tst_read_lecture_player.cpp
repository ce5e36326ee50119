// The page viewer's states over a recording web view: the loading bar, the page's own history, the
// back request, the media stop and the theme.
#include "core/config.h"
#include "core/ui/snack_bar.h"
#include "shared/pages/read_lecture_page.h"
#include "shared/pages/read_lecture_player.h"
#include "core/pages/page_contract.h"
#include "support/memory_platform.h"
#include "support/recording_web_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// On the same host as the base URL set in init(). The fragment belongs to the address, and the
// load test expects it to reach the web view unchanged.
const QUrl pageUrl(QStringLiteral("https://api.example.org/api/v1/lecture/open#ticket"));

// Gives an empty string when no bar is shown, so comparing with an empty string checks that
// nothing was reported.
QString snackText(QWidget* anchor)
{
    const SnackBar* bar = SnackBar::current(anchor);
    return bar ? bar->text() : QString();
}

} // namespace

class ReadLecturePlayerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    // Shared with the web views made during a test: it hands out the latest view, and its flags
    // decide how views answer. It can still be read after the player is gone.
    std::shared_ptr<WebViewRecord> record;

    // The callback keeps the pointer to the list, so a list passed in must be declared before the
    // player and outlive it.
    std::unique_ptr<ReadLecturePlayer> makePlayer(QList<bool>* dark = nullptr)
    {
        auto player = std::make_unique<ReadLecturePlayer>(pageUrl, [dark](bool d) {
            if (dark)
                dark->append(d);
        });
        player->resize(600, 400);
        player->show();
        return player;
    }

private Q_SLOTS:
    void init()
    {
        resetConfig();
        mutableConfig().baseUrl = QUrl(QStringLiteral("https://api.example.org"));
        // Stopping the media has two waits, one for the script and one for the blank page. At 60
        // ms each, a stop that gets no answer ends after about 120 ms.
        mutableConfig().pageViewer.mediaStopWait = 60ms;
        mutableConfig().pageViewer.blankPageWait = 60ms;
        platform = std::make_unique<MemoryPlatform>();
        // Has to come before a player is made, otherwise record->last() would not be that player's
        // view.
        record = installRecordingWebViews();
    }

    void cleanup()
    {
        // Carries out pending deleteLater() calls now, while the platform still exists, so no
        // object of one test lives on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform.reset();
        resetConfig();
    }

    void startsLoadingWithTheChannelsOfTheService()
    {
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        QCOMPARE(view->loads, QList<QUrl>{pageUrl});
        QCOMPARE(view->channels.names, (QStringList{QStringLiteral("QvTeachingVideo"), QStringLiteral("QvAdviceLink"),
                                                    QStringLiteral("QvPageTheme")}));
        QCOMPARE(view->channels.trustedOrigin, config().baseUrl);
        QVERIFY(player->isLoading());
        auto* bar = player->findChild<QProgressBar*>(QStringLiteral("pageLoading"));
        QVERIFY(bar->isVisible());
        // A progress bar with a maximum of 0 shows a busy indicator instead of a share done.
        QCOMPARE(bar->maximum(), 0); // no value yet
    }

    void loadingBarFollowsTheLoad()
    {
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        auto* bar = player->findChild<QProgressBar*>(QStringLiteral("pageLoading"));
        view->progress(40);
        QCOMPARE(player->progress(), 40);
        QCOMPARE(bar->value(), 40);
        // Reaching 100 ends the loading but is not stored as the progress, which is why 40 is
        // still expected below.
        view->progress(100);
        QVERIFY(!player->isLoading());
        QVERIFY(!bar->isVisible());
        view->progress(50); // not loading: ignored
        QCOMPARE(player->progress(), 40);
        view->startLoad(); // a link inside the page
        QVERIFY(player->isLoading());
        QCOMPARE(player->progress(), 0);
        // Only a successful finish runs the page scripts. The exact count of two also shows that
        // reaching 100 earlier ran none.
        view->finishLoad(true);
        QVERIFY(!player->isLoading());
        // After the load: the zoom, then the theme observer.
        QCOMPARE(view->scripts.size(), 2);
        QVERIFY(view->scripts[0].contains(QStringLiteral("qv-native-audio-zoom-compensation")));
        QVERIFY(view->scripts[1].contains(QStringLiteral("__qvThemeObserver")));
    }

    void aFailedLoadSaysSo()
    {
        const auto player = makePlayer();
        // A failed load must also end the loading state, or the bar would stay up beside the
        // message.
        record->last()->finishLoad(false);
        QVERIFY(!player->isLoading());
        QCOMPARE(snackText(player.get()), QStringLiteral("页面加载失败，请重试。"));
    }

    void backRowStepsBackInThePage()
    {
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        auto* back = player->findChild<QPushButton*>(QStringLiteral("pageBack"));
        QVERIFY(!back->isVisible());
        // The history changes here without the player being told; the button appears once the
        // finished load makes the player look again.
        record->canGoBack = true;
        view->finishLoad(true);
        QVERIFY(back->isVisible());
        back->click();
        QCOMPARE(view->backSteps, 1);
        QVERIFY(player->isLoading());
        // The second click comes while the step before it still counts as loading, and it is
        // accepted all the same. Its failure has to clear both the loading and the busy state, or
        // the row would stay stuck.
        record->failGoBack = true;
        back->click();
        QCOMPARE(snackText(player.get()), QStringLiteral("无法返回上一页，请重试。"));
        QVERIFY(!player->isLoading());
        QVERIFY(!player->isBackBusy());
    }

    // One back request is one step back while the page has history; on the first page it stops the
    // media, then allows leaving and closes.
    void backRequestStateMachine()
    {
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        record->canGoBack = true;
        QVERIFY(runTask(player->requestBack()).finished);
        QCOMPARE(view->backSteps, 1);
        QVERIFY(!player->isReleasing());
        QVERIFY(!player->allowsLeaving());

        // With no history left the same call takes the other path. The step count stays at 1,
        // which shows that the page was not asked to go back again.
        record->canGoBack = false;
        QSignalSpy leaving(player.get(), &ReadLecturePlayer::leaving);
        QVERIFY(runTask(player->requestBack()).finished);
        QCOMPARE(view->backSteps, 1);
        QVERIFY(player->isReleasing());
        QVERIFY(player->allowsLeaving());
        QCOMPARE(leaving.size(), 1);
        QVERIFY(view->scripts.last().contains(QStringLiteral("about:blank"))); // the stop script
        // The stop has two parts in this order: a script in the page, then a blank page loaded in
        // its place.
        QCOMPARE(view->loads.last(), QUrl(QStringLiteral("about:blank")));

        // Leaving is allowed now: later requests do nothing.
        QVERIFY(runTask(player->requestBack()).finished);
        QCOMPARE(leaving.size(), 1);
    }

    void backRequestWhileTheStopRunsDoesNothing()
    {
        // With no answer to the stop script, the release lasts for its whole wait, which leaves
        // time for a second request to arrive in the middle.
        record->scriptsNeverAnswer = true;
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        // Ends the loading without running the scripts of a finished load. So the one script
        // counted below is the stop script, and a later loading state could come only from the
        // ignored page start.
        view->progress(100);
        QSignalSpy leaving(player.get(), &ReadLecturePlayer::leaving);
        // The request starts running inside the call: the releasing state is already set on the
        // next line, before anything waits for the task.
        auto first = player->requestBack();
        QVERIFY(player->isReleasing());
        // The limit of 10 ms is shorter than the 60 ms stop, so a request that waited for the
        // running stop would not finish in time.
        QVERIFY(runTask(player->requestBack(), 10ms).finished); // returns at once, starts nothing
        QCOMPARE(view->scripts.size(), 1);
        QVERIFY(runTask(std::move(first)).finished);
        QCOMPARE(leaving.size(), 1);
        // Releasing: page starts and failures are ignored from now on.
        view->startLoad();
        view->finishLoad(false);
        QVERIFY(!player->isLoading());
        QCOMPARE(snackText(player.get()), QString());
    }

    void backRequestThatCannotAskTheHistoryStays()
    {
        const auto player = makePlayer();
        // Not knowing whether there is history is treated neither as a step back nor as leaving:
        // the page stays, its media is not stopped, and the user can ask again.
        record->failCanGoBack = true;
        QVERIFY(runTask(player->requestBack()).finished);
        QCOMPARE(snackText(player.get()), QStringLiteral("无法返回上一页，请重试。"));
        QVERIFY(!player->isReleasing());
        QVERIFY(!player->allowsLeaving());
    }

    void mediaStopIsBoundedAndRunsOnce()
    {
        // Neither part of the stop gets an answer, so both waits run out in full.
        record->scriptsNeverAnswer = true;
        record->loadsNeverFinish = true;
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        QElapsedTimer clock;
        clock.start();
        auto first = player->stopMedia();
        // Called while the first stop is under way: it shares that run, and both tasks finish.
        auto second = player->stopMedia();
        QVERIFY(runTask(std::move(first)).finished);
        QVERIFY(runTask(std::move(second)).finished);
        // Two waits of 60 ms one after the other take about 120 ms, and 10 ms are left for timer
        // tolerance. Waits running side by side would end near 60 ms and fail here.
        QVERIFY(clock.elapsed() >= 110);
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(view->scripts.size(), 1);
        QCOMPARE(view->loads.size(), 2); // the page, then about:blank once
    }

    // A direct close leaves at once; the web view lives until the stop has ended.
    void disposalStopsTheMediaWithoutWaiting()
    {
        record->scriptsNeverAnswer = true;
        auto player = makePlayer();
        RecordingWebView* view = record->last();
        // The view pointer stays usable after this because the view outlives its player until the
        // stop ends. Once the destroyed count reaches 1, it must not be touched.
        player.reset();
        QCOMPARE(record->destroyed, 0);
        QCOMPARE(view->scripts.size(), 1);
        QTRY_COMPARE(record->destroyed, 1);
    }

    void themeReportsReachTheCallerAndTheView()
    {
        QList<bool> dark;
        const auto player = makePlayer(&dark);
        RecordingWebView* view = record->last();
        // The message has to match exactly: another case, a leading space or an empty text is
        // dropped. The background list at the end has three entries, so these did not colour the
        // view either.
        for (const QString& ignored : {QStringLiteral("Dark"), QStringLiteral(" dark"), QString()})
            view->post(QStringLiteral("QvPageTheme"), ignored);
        QVERIFY(dark.isEmpty());
        view->post(QStringLiteral("QvPageTheme"), QStringLiteral("dark"));
        // Repeats are not filtered: the second dark report reaches the caller and sets the
        // background again.
        view->post(QStringLiteral("QvPageTheme"), QStringLiteral("dark"));
        view->post(QStringLiteral("QvPageTheme"), QStringLiteral("light"));
        QCOMPARE(dark, (QList<bool>{true, true, false}));
        QCOMPARE(view->backgrounds, (QList<QColor>{QColor(0xFF263742), QColor(0xFF263742), QColor(Qt::white)}));
    }

    void linksOpenInTheBrowser()
    {
        const auto player = makePlayer();
        RecordingWebView* view = record->last();
        // Of the four posts the first and third are opened, unchanged and in order. The address
        // with an explicit port and no closing slash is dropped, and so is the plain http one.
        view->post(QStringLiteral("QvTeachingVideo"), QStringLiteral("https://www.bilibili.com/video/BV1x/"));
        view->post(QStringLiteral("QvTeachingVideo"), QStringLiteral("https://www.bilibili.com:443/video/BV1x"));
        view->post(QStringLiteral("QvAdviceLink"), QStringLiteral("https://advice.example.org/a"));
        view->post(QStringLiteral("QvAdviceLink"), QStringLiteral("http://advice.example.org/a"));
        QCOMPARE(*platform->openedUrls, (QList<QUrl>{QUrl(QStringLiteral("https://www.bilibili.com/video/BV1x/")),
                                                     QUrl(QStringLiteral("https://advice.example.org/a"))}));
    }

    void pageTurnsDarkWithThePage()
    {
        // The page builds its own player, so the view is reached through the record and not
        // through makePlayer().
        ReadLecturePage page(QStringLiteral("教学课件"), pageUrl);
        page.show();
        QVERIFY(!page.isDark());
        record->last()->post(QStringLiteral("QvPageTheme"), QStringLiteral("dark"));
        QVERIFY(page.isDark());
        // The same colour the player gives the web view in the dark, so the page's frame and its
        // content match.
        QVERIFY(page.styleSheet().contains(QStringLiteral("#263742")));
        record->last()->post(QStringLiteral("QvPageTheme"), QStringLiteral("light"));
        QVERIFY(!page.isDark());
    }
};

QTEST_MAIN(ReadLecturePlayerTest)
#include "tst_read_lecture_player.moc"
