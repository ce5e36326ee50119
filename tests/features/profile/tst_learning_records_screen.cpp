// The learning records and payment records pages against the fake service: the per-page cache,
// paging and search, resets and restores, segment playback, the durations graphs, and pages that
// go away while a load runs.
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "core/ui/snack_bar.h"
#include "features/profile/controllers/sentence_playback.h"
#include "features/profile/screens/learning_records_screen.h"
#include "features/profile/screens/payment_records_screen.h"
#include "shared/dialogs/profile_dialog.h"
#include "features/profile/screens/records_graph.h"
#include "support/fake_audio_player.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// Lets a FakeReply be stored in a QVariant, which addColumn<FakeReply>() and QFETCH need for the
// data-driven tests. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(qv::test::FakeReply)

using namespace qv;
using namespace qv::test;

namespace {

const QString kBase = QStringLiteral("/api/v1/learning-records/");
const QString kPayments = QStringLiteral("/api/v1/payment-records");

QString path(const char* name)
{
    return kBase + QLatin1String(name);
}

// Takes the body by value, so the caller's object stays as it was. A "status" already in the body
// is overwritten.
Json success(Json body)
{
    body["status"] = "success";
    return body;
}

// Builds rows whose fields follow from their index. Even rows are "Haus", odd ones "ver", and the
// mastery runs from 0.0 to 0.9 and starts again every ten rows. Row 11, for example, is "ver11"
// with "释义11" and 0.1. Row 0 alone has an https pronunciation; the others have a file address.
Json words(int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", "w" + std::to_string(i)},
                        {"word", (i % 2 ? "ver" : "Haus") + std::to_string(i)},
                        {"meaningChinese", "释义" + std::to_string(i)},
                        {"percentage", (i % 10) / 10.0},
                        {"audioFileOfficial", i == 0 ? "https://cdn.example/w0.mp3" : "file:///w.mp3"}});
    return rows;
}

// A complete setting for one test: platform, players, HTTP service, and a window that will own the
// page. Members are destroyed in reverse order, so the window goes before the service and the
// platform it works with. The route handlers keep a pointer to this object, so it must stay where
// it was built.
struct Fixture {
    MemoryPlatform platform;
    FakeAudioPlayers players;
    FakeService service;
    QWidget window;
    // The window owns the page as its child. The QPointer turns null when the page is destroyed by
    // any route, so the destructor can delete it again without harm.
    QPointer<LearningRecordsScreen> page;
    // Read when the request arrives, not when the route is set up. A test can change this or
    // wordsReply after building the fixture, as long as it does so before the page asks.
    Json summary = success({{"empty", false}, {"createdAt", "2025-09-01T08:00:00Z"}, {"today", "2026-03-31"}});
    Json wordsReply = success({{"words", words(250)}, {"phrases", Json::array()}, {"otherCards", Json::array()}});

    Fixture()
    {
        // The address of the service has to be in the configuration before a page is opened,
        // because the page starts loading by itself.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("tok-1"));
        service.on("GET", path("summary"), [this](const FakeRequest&) { return FakeReply::json(summary); });
        service.on("GET", path("articles"), FakeReply::json(success({{"articles", {{{"title", "Im Café"}}}}})));
        service.on("GET", path("videos"), FakeReply::json(success({{"videos", Json::array()}})));
        service.on("GET", path("lectures"), FakeReply::json(success({{"lectures", Json::array()}})));
        service.on("GET", path("words"), [this](const FakeRequest&) { return FakeReply::json(wordsReply); });
        // s1 and s2 are still being studied, while s3 has ended and can be restored, so the two
        // sub-tabs start with two rows and one row. The segment of s2 begins and ends so close to
        // zero that the margins used for playback don't fit.
        service.on("GET", path("sentences"), FakeReply::json(success({{"rows", parseJson(R"([{"id":"s1","text":"Guten Tag","translation":"你好","title":"A","date":"2026-04-02","audio":"https://cdn.example/a.mp3","start":12.0,"end":14.5},{"id":"s2","text":"Danke","translation":"谢谢","title":"B","date":"2026-04-03","audio":"https://cdn.example/b.mp3","start":0.2,"end":0.35},{"id":"s3","text":"Tschüss","translation":"再见","title":"C","ended":true,"restorable":true,"reason":"已掌握"}])")}})));
        // The first length is a number and the second a string, so both forms have to be read.
        // They are seconds: 750 gives 12.5 minutes and "1500" gives 25.
        service.on("GET", path("durations"), FakeReply::json(success(parseJson(R"({"durations":[{"_id":{"createdAt":"2026-03-30"},"length":750},{"_id":{"createdAt":"2026-03-31"},"length":"1500"}],"progress":{"numberOfCardsDates":["2026-03-31T00:00:00.000Z","2026-04-01T00:00:00.000Z"],"numbersOfOldCardsDaily":[10,20],"numbersOfNewCardsDaily":[3,4]}})"))));
        window.resize(1000, 800);
    }

    ~Fixture()
    {
        // The page goes while the service and the window still exist. Deleting a null pointer does
        // nothing, which covers tests that closed the page themselves or never opened it.
        delete page;
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        resetConfig();
    }

    // Shows the page and waits for its first load. True means that the load ended, whether it
    // succeeded or failed.
    bool open()
    {
        page = new LearningRecordsScreen(&window);
        page->resize(window.size());
        window.show();
        return settled();
    }

    // Waits up to 5 seconds for any state other than loading. A failed load also counts as
    // settled, so tests that care about the outcome check loadState() as well.
    bool settled()
    {
        return QTest::qWaitFor([this] { return page->loadState() != LearningRecordsScreen::LoadState::loading; }, 5000);
    }

    int count(const char* name) const { return service.count("GET", path(name)); }

    // Finds widgets by object name and drops those hidden inside the page. isVisibleTo() looks at
    // the hidden flags up to the page, so widgets of a section that isn't shown are left out even
    // though they may still exist.
    template <class T = QWidget> QList<T*> visible(const QString& name) const
    {
        QList<T*> found;
        for (T* w : page->findChildren<T*>(name))
            if (w->isVisibleTo(page))
                found.append(w);
        return found;
    }
    // value(0) gives a null pointer for an empty list, so the result can also be used to check
    // that a widget is absent.
    template <class T = QWidget> T* one(const QString& name) const { return visible<T>(name).value(0); }

    // Searches the whole window, since a dialog needn't be a child of the page. It runs the event
    // loop until one is visible and returns null after 5 seconds without one.
    ProfileDialog* dialog()
    {
        ProfileDialog* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (ProfileDialog* d : window.findChildren<ProfileDialog*>())
                    if (d->isVisible())
                        found = d;
                return found != nullptr;
            },
            5000);
        return found;
    }

    // The text of the current message, or an empty string when none is showing. That makes it
    // usable inside a wait condition.
    QString snack() const
    {
        SnackBar* bar = SnackBar::current(page);
        return bar ? bar->text() : QString();
    }
};

} // namespace

class LearningRecordsScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp); }

    void sectionsComeFromThePageCache()
    {
        Fixture f;
        QVERIFY(f.open());
        QCOMPARE(f.one<QLabel>(QStringLiteral("summaryLine"))->text(),
                 QStringLiteral("自2025-09-01至今，您共学习了1篇文章和0个视频。"));
        // Section 2 needs the words. Going back to section 0 afterwards is served from the cache,
        // so each of the four counts below stays at 1.
        f.page->change(2);
        QVERIFY(f.settled());
        f.page->change(0);
        QVERIFY(f.settled());
        QCOMPARE(f.count("summary"), 1);
        QCOMPARE(f.count("articles"), 1);
        QCOMPARE(f.count("videos"), 1);
        QCOMPARE(f.count("words"), 1);
        // Refresh: the summary and the shown section again, the others when next shown.
        f.one<QToolButton>(QStringLiteral("refreshButton"))->click();
        QVERIFY(f.settled());
        QCOMPARE(f.count("summary"), 2);
        QCOMPARE(f.count("articles"), 2);
        QCOMPARE(f.count("videos"), 2);
        // The refresh was made on section 0, so the words are not asked for until their section is
        // shown again.
        QCOMPARE(f.count("words"), 1);
    }

    void aRetryAsksOnlyForWhatFailed()
    {
        Fixture f;
        // This route is added after the one of the fixture and answers in its place. Removing it
        // by its id lets the earlier, successful route answer the retry.
        const int failing = f.service.on("GET", path("videos"), FakeReply::error(500, QStringLiteral("kaputt")));
        QVERIFY(f.open());
        QCOMPARE(f.page->loadState(), LearningRecordsScreen::LoadState::failed);
        auto* retry = f.one<QPushButton>(QStringLiteral("loadFailedButton"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("学习记录加载失败，点击重试"));
        f.service.removeRoute(failing);
        retry->click();
        QVERIFY(f.settled());
        QCOMPARE(f.page->loadState(), LearningRecordsScreen::LoadState::loaded);
        // Summary and articles succeeded the first time and are taken from the cache. The videos
        // were asked for twice, once for the failure and once for the retry.
        QCOMPARE(f.count("summary"), 1);
        QCOMPARE(f.count("articles"), 1);
        QCOMPARE(f.count("videos"), 2);
    }

    // Three ways to fail: valid JSON that reports an error, JSON of the wrong shape, and a
    // connection closed without an answer. The page has to treat them alike.
    void aReplyThatIsNoSuccessFails_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("status error") << FakeReply::json({{"status", "error"}});
        QTest::newRow("a list") << FakeReply::json(Json::array());
        QTest::newRow("no reply") << FakeReply::closeWithoutReply();
    }

    void aReplyThatIsNoSuccessFails()
    {
        QFETCH(FakeReply, reply);
        Fixture f;
        f.service.on("GET", path("articles"), reply);
        QVERIFY(f.open());
        QCOMPARE(f.page->loadState(), LearningRecordsScreen::LoadState::failed);
        // A failed reply must not enter the cache, or a retry would find it there and not ask
        // again. The summary loaded before it is kept.
        QVERIFY(!f.page->cache().contains(QStringLiteral("articles")));
        QVERIFY(f.page->cache().contains(QStringLiteral("summary")));
    }

    void aLearnerWithoutRecordsLoadsNoSection()
    {
        Fixture f;
        // Has to be set before open(), because the summary is the first thing the page asks for.
        f.summary["empty"] = true;
        QVERIFY(f.open());
        QVERIFY(f.one<QLabel>(QStringLiteral("emptyText")));
        for (int section = 1; section < 5; ++section) {
            f.page->change(section);
            QVERIFY(f.settled());
            QCOMPARE(f.one<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("您还没有任何学习记录。"));
        }
        // Counts requests of every kind: the one summary is all that was sent, although sections 1
        // to 4 were opened too.
        QCOMPARE(f.service.requests().size(), 1);
    }

    void pagingAndSearch()
    {
        Fixture f;
        QVERIFY(f.open());
        f.page->change(2);
        QVERIFY(f.settled());
        QCOMPARE(f.visible(QStringLiteral("recordRow")).size(), 100);
        QCOMPARE(f.one<QPushButton>(QStringLiteral("moreButton"))->text(), QStringLiteral("查看更多"));
        // Each press raises the limit by 100. After two presses it is 300, which covers all 250
        // rows, so the button disappears.
        f.one<QPushButton>(QStringLiteral("moreButton"))->click();
        f.one<QPushButton>(QStringLiteral("moreButton"))->click();
        QCOMPARE(f.visible(QStringLiteral("recordRow")).size(), 250);
        QVERIFY(!f.one(QStringLiteral("moreButton")));
        // Lowest mastery first.
        QCOMPARE(f.visible<QLabel>(QStringLiteral("masteryText")).first()->text(), QStringLiteral("0%"));

        // Typing keeps the rows already shown: 125 "ver" words, all of them listed.
        f.one<QLineEdit>(QStringLiteral("q0"))->setText(QStringLiteral("VER-"));
        QCOMPARE(f.page->limit(), 300);
        QCOMPARE(f.visible(QStringLiteral("recordRow")).size(), 125);
        // Both fields apply together. Among the odd numbers that start with 1 there is one with a
        // single digit, five with two digits (11 to 19) and fifty with three (101 to 199), 56 in
        // all.
        f.one<QLineEdit>(QStringLiteral("m0"))->setText(QStringLiteral("释义1"));
        // ver1, ver11, ver13, … ver199: the odd numbers holding "释义1" at the start.
        QCOMPARE(f.visible(QStringLiteral("recordRow")).size(), 56);

        // Another sub-tab: empty fields and 100 rows again.
        f.one<QPushButton>(QStringLiteral("tabChip1"))->click();
        QCOMPARE(f.page->limit(), 100);
        QCOMPARE(f.one<QLineEdit>(QStringLiteral("q1"))->text(), QString());
        f.one<QPushButton>(QStringLiteral("tabChip0"))->click();
        QCOMPARE(f.one<QLineEdit>(QStringLiteral("q0"))->text(), QString());
        QCOMPARE(f.visible(QStringLiteral("recordRow")).size(), 100);
    }

    void exactlyOnePageHasNoMoreRow()
    {
        Fixture f;
        // Exactly as many rows as the first limit of 100. With nothing left to show, the button
        // has to be missing here, which an off-by-one in the comparison would break.
        f.wordsReply["words"] = words(100);
        QVERIFY(f.open());
        f.page->change(2);
        QVERIFY(f.settled());
        QCOMPARE(f.visible(QStringLiteral("recordRow")).size(), 100);
        QVERIFY(!f.one(QStringLiteral("moreButton")));
        // Only an http(s) pronunciation gets its button.
        QCOMPARE(f.visible(QStringLiteral("speakButton")).size(), 1);
    }

    void resetAsksThenLoadsTheCardsAgain()
    {
        Fixture f;
        f.wordsReply["words"] = words(3);
        // Counts the reset requests that reach the service, so the cancelled dialog can be shown
        // to have sent none.
        int answered = 0;
        f.service.on("POST", path("reset"), [&](const FakeRequest&) {
            ++answered;
            return FakeReply::json({{"status", "success"}});
        });
        QVERIFY(f.open());
        f.page->change(2);
        QVERIFY(f.settled());

        f.visible<QPushButton>(QStringLiteral("resetButton")).first()->click();
        ProfileDialog* dialog = f.dialog();
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        // Leaves time for a request that should not have been sent to arrive. Without the wait the
        // count would be 0 either way.
        QTest::qWait(50);
        QCOMPARE(answered, 0);

        f.visible<QPushButton>(QStringLiteral("resetButton")).first()->click();
        dialog = f.dialog();
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QVERIFY(f.service.waitForRequest("POST", path("reset")));
        // The three words have masteries of 0, 0.1 and 0.2, so the first row is w0 and its button
        // has to send that id.
        QCOMPARE(f.service.lastRequest("POST", path("reset"))->json(), (Json{{"kind", "word"}, {"id", "w0"}}));
        // A second request for the words shows that the reset made the page load them again. The
        // summary isn't affected and stays at one request.
        QVERIFY(QTest::qWaitFor([&] { return f.count("words") == 2; }, 5000));
        QVERIFY(f.settled());
        QCOMPARE(f.count("summary"), 1);
        QCOMPARE(f.snack(), QStringLiteral("已归零"));
        QVERIFY(!f.page->isBusy());
    }

    void restoreMovesTheSentenceBackToStudy()
    {
        Fixture f;
        // The reply carries the date of the next review. The page takes it from here and does not
        // load the sentences again, as the count at the end of the test shows.
        f.service.on("POST", path("sentences/restore"),
                     FakeReply::json({{"status", "success"}, {"date", "2026-04-09"}}));
        QVERIFY(f.open());
        f.page->change(3);
        QVERIFY(f.settled());
        // The second sub-tab lists the sentences that have ended, at first s3 alone.
        f.one<QPushButton>(QStringLiteral("tabChip1"))->click();
        QCOMPARE(f.visible(QStringLiteral("sentenceRow")).size(), 1);
        f.one<QPushButton>(QStringLiteral("restoreButton"))->click();
        f.dialog()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QVERIFY(QTest::qWaitFor([&] { return f.snack() == QStringLiteral("已重新加入学习计划"); }, 5000));
        QCOMPARE(f.service.lastRequest("POST", path("sentences/restore"))->json(), (Json{{"id", "s3"}}));
        // s3 was the last row of this sub-tab, so the text for an empty list takes its place as
        // soon as the restore is done.
        QCOMPARE(f.one<QLabel>(QStringLiteral("noRecords"))->text(), QStringLiteral("暂无记录"));
        f.one<QPushButton>(QStringLiteral("tabChip0"))->click();
        QCOMPARE(f.visible(QStringLiteral("sentenceRow")).size(), 3);
        // The note joins the title of the sentence, "C", with the date from the restore reply.
        QCOMPARE(f.visible<QLabel>(QStringLiteral("sentenceNote")).last()->text(), QStringLiteral("C 下次复习：2026-04-09"));
        QCOMPARE(f.count("sentences"), 1);
    }

    void segmentPlaysFromBeforeItsStartToBeforeItsEnd()
    {
        Fixture f;
        QVERIFY(f.open());
        f.page->change(3);
        QVERIFY(f.settled());
        f.visible<QToolButton>(QStringLiteral("playSentenceButton")).first()->click();
        // The id is set within the click, before any player has been made, so the button can show
        // the stop state at once.
        QCOMPARE(f.page->playback()->playingId(), QStringLiteral("s1"));
        QCOMPARE(f.visible<QToolButton>(QStringLiteral("playSentenceButton")).first()->toolTip(),
                 QStringLiteral("停止播放"));
        // The player is made and started asynchronously. The first condition keeps last() from
        // being called on an empty list.
        QVERIFY(QTest::qWaitFor([&] { return !f.players.created->isEmpty()
                                             && f.players.created->last()->calls.contains(QStringLiteral("play")); },
                                5000));
        const auto player = f.players.created->last();
        QVERIFY(player->calls.contains(QStringLiteral("setSource https://cdn.example/a.mp3")));
        // Playback starts half a second early: 12.0 s becomes 11500 ms.
        QVERIFY(player->calls.contains(QStringLiteral("seek 11500")));
        QTest::qWait(20);
        // Still 100 ms before the stopping point of 14100 ms, so the sentence must go on playing.
        // The next step reaches that point exactly and ends it.
        player->reachPosition(std::chrono::milliseconds(14000));
        QCOMPARE(f.page->playback()->playingId(), QStringLiteral("s1"));
        player->reachPosition(std::chrono::milliseconds(14100));
        QVERIFY(!f.page->playback()->playingId());
        QCOMPARE(f.visible<QToolButton>(QStringLiteral("playSentenceButton")).first()->toolTip(),
                 QStringLiteral("播放句子"));
        // The id is cleared at once, but the stop reaches the player later, so this has to be
        // waited for.
        QVERIFY(QTest::qWaitFor([&] { return player->calls.last() == QStringLiteral("stop"); }, 5000));
    }

    void segmentBounds()
    {
        QCOMPARE(SentencePlayback::segment(12.0, 14.5).from.count(), 11500);
        QCOMPARE(SentencePlayback::segment(12.0, 14.5).to.count(), 14100);
        // Half a second before 0.2 s would be negative, so the start is held at 0.
        QCOMPARE(SentencePlayback::segment(0.2, 0.35).from.count(), 0);
        // Taking the usual 400 ms off the end at 350 ms would put it before zero. The end is kept
        // as it is, so something is left to play.
        QCOMPARE(SentencePlayback::segment(0.2, 0.35).to.count(), 350);
    }

    void aSecondSentenceStopsTheFirst()
    {
        Fixture f;
        QVERIFY(f.open());
        f.page->change(3);
        QVERIFY(f.settled());
        f.visible<QToolButton>(QStringLiteral("playSentenceButton"))[0]->click();
        // No event loop runs between the two clicks, so the second one arrives while the first
        // start is still under way.
        f.visible<QToolButton>(QStringLiteral("playSentenceButton"))[1]->click();
        QCOMPARE(f.page->playback()->playingId(), QStringLiteral("s2"));
        const QList<QToolButton*> buttons = f.visible<QToolButton>(QStringLiteral("playSentenceButton"));
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("播放句子"));
        QCOMPARE(buttons[1]->toolTip(), QStringLiteral("停止播放"));
        // The first start, overtaken, ends without touching the player after its wait: the second
        // source is the one that plays, and it still plays once both starts have settled.
        QVERIFY(QTest::qWaitFor([&] { return !f.players.created->isEmpty()
                                             && f.players.created->last()->calls.contains(
                                                 QStringLiteral("setSource https://cdn.example/b.mp3")); },
                                5000));
        // Gives the overtaken start time to finish. If it still touched the player, its source or
        // a stop would show up at the end of the recorded calls.
        QTest::qWait(100);
        const QStringList calls = f.players.created->last()->calls;
        // The source of the first sentence may have been set before it was overtaken, so the check
        // looks at the last source instead of demanding a single one.
        QCOMPARE(calls.filter(QStringLiteral("setSource")).last(), QStringLiteral("setSource https://cdn.example/b.mp3"));
        QCOMPARE(calls.last(), QStringLiteral("play"));
        QCOMPARE(f.page->playback()->playingId(), QStringLiteral("s2"));
        // Typing in the search stops it.
        f.one<QLineEdit>(QStringLiteral("sentenceSearch"))->setText(QStringLiteral("d"));
        QVERIFY(!f.page->playback()->playingId());
    }

    void aSourceThatFailsReportsIt()
    {
        Fixture f;
        QVERIFY(f.open());
        f.page->change(3);
        QVERIFY(f.settled());
        // Players are made on first use: the one of the sentence fails when it should play.
        auto control = std::make_shared<FakeAudioPlayer::Control>();
        control->onPlay = FakeAudioPlayer::OnPlay::fail;
        // Replaces the factory of the fixture. It hands the same control to each player it makes,
        // so the failure applies to whichever one the page uses.
        Platform::registerAudioPlayer([control] { return std::make_unique<FakeAudioPlayer>(control); });
        f.visible<QToolButton>(QStringLiteral("playSentenceButton"))[0]->click();
        QVERIFY(QTest::qWaitFor([&] { return f.snack() == QStringLiteral("音频播放失败，请重试"); }, 5000));
        // A failed source also has to clear the playing id, or the button would go on offering to
        // stop.
        QVERIFY(!f.page->playback()->playingId());
    }

    void durationsAndGraphsFromTheReply()
    {
        Fixture f;
        QVERIFY(f.open());
        f.page->change(4);
        QVERIFY(f.settled());
        // All time by default: from the first day with data to the service's today.
        QCOMPARE(f.one<QPushButton>(QStringLiteral("pickStartButton"))->text(), QStringLiteral("开始：2026-03-30"));
        // 750 and 1500 seconds make 2250, which is 0.625 hours and shown as 0.63. Spread over the
        // two days from 30 to 31 March this is 0.3125, shown as 0.31.
        QCOMPARE(f.one<QLabel>(QStringLiteral("studyAverage"))->text(),
                 QStringLiteral("平均每天学习 0.31 小时，共 0.63 小时。"));
        QList<RecordsGraph*> graphs = f.visible<RecordsGraph>(QStringLiteral("recordsGraph"));
        QCOMPARE(graphs.size(), 2);
        // Study time is drawn in minutes: 750 and 1500 seconds give 12.5 and 25.
        QCOMPARE(graphs[0]->series(), (QList<QList<double>>{{12.5, 25}}));
        // Three lines: old cards, new cards and their sum for each day, 10 + 3 = 13 and 20 + 4 =
        // 24.
        QCOMPARE(graphs[1]->series(), (QList<QList<double>>{{10, 20}, {3, 4}, {13, 24}}));

        f.one<QPushButton>(QStringLiteral("last7Button"))->click();
        graphs = f.visible<RecordsGraph>(QStringLiteral("recordsGraph"));
        // The reply has data for two days, yet the series holds seven values, so days without an
        // entry take up a place as well.
        QCOMPARE(graphs[0]->series().first().size(), 7);
        QCOMPARE(graphs[0]->series().first().last(), 25.0);
        // Both ends count: seven days ending on 31 March begin on 25 March.
        QCOMPARE(f.one<QPushButton>(QStringLiteral("pickStartButton"))->text(), QStringLiteral("开始：2026-03-25"));

        // Pointing at the right edge reads out the last day in both cards.
        QTest::mouseMove(graphs[0], QPoint(graphs[0]->width() - 1, 10));
        QTRY_COMPARE(f.page->pointText(), QStringLiteral("2026-03-31  25.0 分钟"));
        QCOMPARE(f.visible<QLabel>(QStringLiteral("pointText"))[1]->text(), f.page->pointText());

        // The start lies one day after the end. The page keeps such a range and shows a text in
        // place of both graphs.
        f.page->setRange(QDate(2026, 4, 1), QDate(2026, 3, 31));
        QCOMPARE(f.one<QLabel>(QStringLiteral("invalidRange"))->text(), QStringLiteral("日期范围无效。"));
        QVERIFY(f.visible(QStringLiteral("recordsGraph")).isEmpty());
        // The range stays across sections.
        f.page->change(0);
        QVERIFY(f.settled());
        f.page->change(4);
        QVERIFY(f.settled());
        QVERIFY(f.one(QStringLiteral("invalidRange")));
    }

    void aOneValueSeriesIsADotAtTheLeftEdge()
    {
        // With one value there is no distance between points to divide the width by, and with a
        // value of 0 there is no height to scale by. This covers both edge cases at once.
        RecordsGraph graph(QList<QList<double>>{QList<double>{0.0}});
        graph.resize(200, 220);
        QImage image(graph.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        graph.render(&image);
        // At the bottom of the left edge, in red.
        QCOMPARE(image.pixelColor(1, 218).red() > 200 && image.pixelColor(1, 218).green() < 120, true);
        // The middle stays white, so no line or filling was drawn across the graph.
        QCOMPARE(image.pixelColor(100, 110), QColor(Qt::white));
    }

    void aPageClosedDuringALoadDropsTheReply()
    {
        Fixture f;
        // Keeps the answer to the articles request in the hands of the test, so the page can be
        // deleted while its load is waiting.
        FakeResponder pending;
        f.service.onDeferred("GET", path("articles"), [&](const FakeRequest&, FakeResponder r) { pending = r; });
        // Built by hand because open() waits for the load to end, and that can't happen while the
        // answer is held back.
        f.page = new LearningRecordsScreen(&f.window);
        f.window.show();
        QVERIFY(f.service.waitForRequest("GET", path("articles")));
        QPointer<LearningRecordsScreen> page = f.page;
        delete f.page;
        QVERIFY(!page);
        // The answer goes out after the page has gone. Code that continued the load on the deleted
        // page would run now.
        pending.reply(FakeReply::json(success({{"articles", Json::array()}})));
        // The reply arrives and the load stops where it is: no further request, nothing written.
        QTest::qWait(200);
        // The videos are asked for after the articles, so a count of 0 shows that the load did not
        // go on.
        QCOMPARE(f.count("videos"), 0);
    }

    // The same check for the payment page, which does not use the fixture. The test therefore sets
    // the service address itself and puts the configuration back at the end.
    void aPaymentPageClosedDuringALoadDropsTheReply()
    {
        MemoryPlatform platform;
        FakeService service;
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        FakeResponder pending;
        service.onDeferred("GET", kPayments, [&](const FakeRequest&, FakeResponder r) { pending = r; });
        QWidget window;
        QPointer<PaymentRecordsScreen> page = new PaymentRecordsScreen(&window);
        window.show();
        QVERIFY(service.waitForRequest("GET", kPayments));
        delete page;
        pending.reply(FakeReply::json(success({{"transactions", {{{"amount", 1}}}}})));
        QTest::qWait(200);
        QVERIFY(!page);
        ApiClient::resetForTests();
        resetConfig();
    }

    // One width on each side of the limit: the table needs at least 900 pixels, and 899 already
    // gives cards.
    void paymentsAsTableOrCards_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("table");
        QTest::newRow("900 shows the table") << 900 << true;
        QTest::newRow("899 shows cards") << 899 << false;
    }

    void paymentsAsTableOrCards()
    {
        QFETCH(int, width);
        QFETCH(bool, table);
        MemoryPlatform platform;
        FakeService service;
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        // The second payment lacks a date, type and status, has an empty currency and an amount of
        // 0. It still has to appear as a row or card of its own.
        service.on("GET", kPayments, FakeReply::json(success({{"transactions", parseJson(R"([{"createdAt":"2026-01-15","amount":198,"currency":"CNY","type":"alipay","status":"paid","months":12},{"amount":0,"currency":"","months":0}])")}})));
        QWidget window;
        window.resize(width, 600);
        auto* page = new PaymentRecordsScreen(&window);
        // The page is in no layout, so it has to be given the width under test explicitly.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return page->loadState() == PaymentRecordsScreen::LoadState::loaded; }, 5000));
        QCOMPARE(page->showsTable(), table);
        if (table) {
            auto* grid = page->findChild<QTableWidget*>(QStringLiteral("paymentTable"));
            QVERIFY(grid);
            QCOMPARE(grid->rowCount(), 2);
            QCOMPARE(grid->horizontalHeaderItem(5)->text(), QStringLiteral("购买时长"));
            QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("12个月"));
            // An amount of 0 is a real value and is shown as such, while the empty currency beside
            // it becomes a dash.
            QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("0"));
            QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("—"));
        } else {
            QCOMPARE(page->findChildren<QWidget*>(QStringLiteral("paymentCard")).size(), 2);
        }
        delete page;
        ApiClient::resetForTests();
        resetConfig();
    }

    // Besides an error status and an HTTP error, two replies report success but have unusable
    // content. A missing list is not taken for an empty one, and a single entry that isn't an
    // object fails the whole reply.
    void paymentFailuresRetry_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("status error") << FakeReply::json({{"status", "error"}, {"transactions", Json::array()}});
        QTest::newRow("no list") << FakeReply::json({{"status", "success"}});
        QTest::newRow("element not an object") << FakeReply::json({{"status", "success"}, {"transactions", {1}}});
        QTest::newRow("http error") << FakeReply::error(502, QStringLiteral("bad gateway"));
    }

    void paymentFailuresRetry()
    {
        QFETCH(FakeReply, reply);
        MemoryPlatform platform;
        FakeService service;
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        const int failing = service.on("GET", kPayments, reply);
        QWidget window;
        auto* page = new PaymentRecordsScreen(&window);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return page->loadState() == PaymentRecordsScreen::LoadState::failed; }, 5000));
        auto* retry = page->findChild<QPushButton*>(QStringLiteral("loadFailedButton"));
        QCOMPARE(retry->text(), QStringLiteral("支付记录加载失败，点击重试"));
        // No other route exists for the payments here, so the failing one is replaced with a good
        // one before the retry.
        service.removeRoute(failing);
        service.on("GET", kPayments, FakeReply::json(success({{"transactions", Json::array()}})));
        retry->click();
        QVERIFY(QTest::qWaitFor([&] { return page->loadState() == PaymentRecordsScreen::LoadState::loaded; }, 5000));
        // An empty list is a successful load with its own text, unlike the missing list in the
        // failing cases.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("emptyText"))->text(), QStringLiteral("暂无支付记录"));
        delete page;
        ApiClient::resetForTests();
        resetConfig();
    }
};

// Runs the slots with a QApplication, which the widgets and initTestCase() need. FakeReply columns
// depend on the metatype declared at the top.
QTEST_MAIN(LearningRecordsScreenTest)
#include "tst_learning_records_screen.moc"
