// The study tasks done on pages of the service, through the router, against the fake service and
// the recording web views: the lecture page, the reading and video practices with their completion
// poll, the media review and its postpone dialog.
#include "app_pages.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/routes.h"
#include "core/routing/navigator.h"
#include "core/routing/page_registry.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "features/auth/providers/auth_provider.h"
#include "features/study/page_tasks/controllers/page_poll.h"
#include "features/study/page_tasks/screens/formal_content_screen.h"
#include "features/study/page/screens/study_screen.h"
#include "features/study/page_tasks/screens/media_review_screen.h"
#include "features/study/page_tasks/screens/read_article_screen.h"
#include "shared/pages/read_lecture_page.h"
#include "features/study/page_tasks/screens/read_lecture_screen.h"
#include "features/study/page_tasks/screens/watch_video_screen.h"
#include "features/study/common/screens/web_postpone_dialog.h"
#include "support/caller_router.h"
#include "support/page_test_environment.h"
#include "support/run_task.h"

#include <QComboBox>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// 16 characters repeated 4 times give a ticket of 64 lowercase hexadecimal digits. The failure
// tests use "ABC" and the number 12 as tickets that the screens must refuse.
const QString ticket = QString(QStringLiteral("0123456789abcdef")).repeated(4);
// Ends in t1, the task id that taskReply puts into every reply it builds.
const QString completionPath = QStringLiteral("/api/v1/article/completion/t1");
const QString listsPath = QStringLiteral("/api/v1/article/media-reviews");
const QString postponePath = QStringLiteral("/api/v1/article/media-review-postpone");

// With a null date the reading and video screens show the practice; a date turns the reading task
// into the media review. Without withDuration the "duration" key is left out, which is how the
// tests reach the error for an absent id.
Json taskReply(const char* type, bool withDuration = true, Json date = nullptr)
{
    Json json = {{"status", "success"},
                 {"type", type},
                 {"task", {{"_id", "t1"}, {"type", type}, {"date", date}}},
                 {"doc", {{"name", "第3课：问候"}, {"title", "Im Café"}}}};
    if (withDuration)
        json["duration"] = {{"_id", "d1"}};
    return json;
}

// The cast is not checked at run time: T has to be the class that fromJson builds for the type in
// the JSON, or using the result is undefined behaviour.
template <class T> std::shared_ptr<const T> taskOf(const Json& json)
{
    return std::static_pointer_cast<const T>(StudyTask::fromJson(json));
}

// Keys in extra replace the defaults. For example {"type", "read_article"} turns the entry from a
// video into a reading practice, and "note" is simply added.
Json reviewItem(const std::string& id, const std::string& name, Json extra = Json::object())
{
    Json item = {{"taskId", id}, {"type", "watch_video"}, {"prefix", "A1 "}, {"name", name}};
    item.update(extra);
    return item;
}

// The reply for both lists of the media review. An empty due list with status success is a valid
// answer and lets the learner go on.
FakeReply listsReply(const Json& due, const Json& completed = Json::array())
{
    return FakeReply::json({{"status", "success"}, {"due", due}, {"completed", completed}});
}

// Also finds hidden buttons, and gives null when there is none, so tests check existence and
// visibility separately.
QPushButton* button(QWidget* root, const QString& name)
{
    return root->findChild<QPushButton*>(name);
}

// The texts of the shown widgets named `name` (a list just redrawn shows on the next turn).
QStringList texts(QWidget* root, const QString& name)
{
    QCoreApplication::processEvents();
    QStringList result;
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        // Asks whether the widget would be visible if root were, so entries inside a collapsed
        // section are skipped even though they are still children of root.
        if (!w->isVisibleTo(root))
            continue;
        // Buttons and labels both count, because entry titles are buttons. A widget of another
        // class with this name adds nothing to the list.
        if (auto* b = qobject_cast<QPushButton*>(w))
            result.append(b->text());
        else if (auto* l = qobject_cast<QLabel*>(w))
            result.append(l->text());
    }
    return result;
}

// The shown buttons named `name`, in order.
QList<QPushButton*> shownButtons(QWidget* root, const QString& name)
{
    QCoreApplication::processEvents();
    QList<QPushButton*> result;
    for (QPushButton* b : root->findChildren<QPushButton*>(name))
        if (b->isVisibleTo(root))
            result.append(b);
    return result;
}

} // namespace

// Each test stubs endpoints by method and path, pushes a screen above a caller page and clicks
// through it. Pages opened by ticket appear as ReadLecturePage on the same router, and a poll asks
// the service whether the work there is finished. The tests follow that loop through request
// counts, the shown page and the done counter.
class PageStudyTasksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestEnvironment> env;
    // Points into env, and router below points into app. Neither may be used after cleanup.
    FakeService* service = nullptr;
    // Declared after env, so it is also destroyed first if the test object goes away without
    // cleanup.
    std::unique_ptr<CallerRouter> app;
    Router* router = nullptr;
    // Counts the calls of the screens' completion callback, so a second completion is seen and not
    // just the first.
    int done = 0;

    // The pointer is taken before the move, because the router owns the page afterwards. It is
    // good only until the navigator deletes the page.
    template <class T> T* push(std::unique_ptr<T> page)
    {
        T* raw = page.get();
        router->push(std::move(page));
        return raw;
    }

    // The shown page viewer (one on top that its navigator has not removed).
    ReadLecturePage* shownPage() const
    {
        // All viewers are searched because a removed page can still be in the widget tree for a
        // while, and findChild could return that one.
        for (ReadLecturePage* page : router->view()->findChildren<ReadLecturePage*>())
            if (!Navigator::isRemoved(page) && page->isVisible())
                return page;
        return nullptr;
    }

    // Keys in extra are merged into the reply, such as the date that comes with a media review
    // ticket.
    void serveTicket(const QString& path, Json extra = Json::object())
    {
        Json reply = {{"ticket", toStd(ticket)}};
        reply.update(extra);
        service->on("POST", path, FakeReply::json(reply));
    }

    // Closes the page as the learner would. The page must exist, so tests wait for shownPage
    // first.
    static void closeViewer(ReadLecturePage* page) { page->findChild<QToolButton*>(QStringLiteral("closePage"))->click(); }

private Q_SLOTS:
    void init()
    {
        resetConfig();
        env = std::make_unique<PageTestEnvironment>();
        // Set after resetConfig, which would undo it. With 40 ms between questions, a wait of 200
        // ms spans about five ticks, enough to show that a poll has stopped or still runs.
        mutableConfig().studyPages.completionPoll = 40ms;
        service = &env->service;
        app = std::make_unique<CallerRouter>(QSize(1000, 800));
        router = app->router.get();
        // The screens under test are pushed above this caller, so that there is a page to go back
        // to.
        QTRY_VERIFY(app->caller());
        done = 0;
    }

    void cleanup()
    {
        // The router and its pages go first, while the service and the web view record they were
        // using still exist.
        app.reset();
        env.reset();
    }

    // --- the lecture page ---

    void lectureOpensByTicketAndFinishesOnce()
    {
        // The lecture goes through two endpoints: one gives the ticket that opens the page, the
        // other records the completion. Opening and closing the page must touch only the first.
        serveTicket(QStringLiteral("/api/v1/lecture/ticket"));
        service->on("POST", QStringLiteral("/api/v1/study/finish-read-lecture/t1"), FakeReply::json({{"status", "success"}}));
        auto* screen = push(std::make_unique<ReadLectureScreen>(taskOf<ReadLectureTask>(taskReply("read_lecture")), [this] { ++done; }));
        QPushButton* open = button(screen, QStringLiteral("openLecture"));
        QPushButton* finish = button(screen, QStringLiteral("finishReadLecture"));
        // A pushed page becomes visible on a later turn of the event loop, hence the wait before
        // clicking.
        QTRY_VERIFY(open->isVisible());
        open->click();
        ReadLecturePage* page = nullptr;
        // The inner parentheses hold an assignment that is repeated on each try, so page ends up
        // as the viewer that made the check true.
        QTRY_VERIFY((page = shownPage()));
        QCOMPARE(service->lastRequest("POST", QStringLiteral("/api/v1/lecture/ticket"))->json(),
                 (Json{{"taskId", "t1"}, {"durationId", "d1"}}));
        // The ticket stands behind the #, in the fragment. Browsers do not send that part in the
        // HTTP request, so the page itself has to read it.
        QCOMPARE(env->record->last()->loads.first(), service->url(QStringLiteral("/api/v1/lecture/open#") + ticket));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("第3课：问候"));
        // While the lecture page is open both actions are locked, which prevents a second viewer
        // and a completion behind the open page.
        QVERIFY(!open->isEnabled());
        QVERIFY(!finish->isEnabled());
        QCOMPARE(open->text(), QStringLiteral("正在打开…"));
        closeViewer(page);
        QTRY_VERIFY(open->isEnabled());
        QVERIFY(finish->isEnabled());
        QCOMPARE(done, 0); // closing the lecture page does not finish the task

        finish->click();
        QCOMPARE(finish->text(), QStringLiteral("正在保存…"));
        // The first click has already disabled the button, so this one has to do nothing; the
        // request count of 1 below confirms it.
        finish->click();
        QTRY_COMPARE(done, 1);
        // Leaves time for a second completion to arrive, which the wait for done to reach 1 would
        // not notice.
        QTest::qWait(100);
        QCOMPARE(done, 1);
        QCOMPARE(service->count("POST", QStringLiteral("/api/v1/study/finish-read-lecture/t1")), 1);
        // After success the button stays off, unlike after a failure, where it comes back for
        // another try.
        QVERIFY(!finish->isEnabled());
    }

    // Each row pairs a failed opening with a failed completion. The msg sent with HTTP 200 is
    // replaced by the fixed text, while the one sent with 409 is shown as it is.
    void lectureFailures_data()
    {
        QTest::addColumn<bool>("withDuration");
        QTest::addColumn<FakeReply>("ticketReply");
        QTest::addColumn<FakeReply>("finishReply");
        QTest::addColumn<QString>("openText");
        QTest::addColumn<QString>("finishText");
        QTest::newRow("no duration") << false << FakeReply::json({{"ticket", toStd(ticket)}})
                                     << FakeReply::json({{"status", "error"}, {"msg", "不显示"}})
                                     << QStringLiteral("任务或学习时长编号缺失。") << QStringLiteral("任务完成记录暂未确认，请重试。");
        QTest::newRow("bad ticket, failed with msg") << true << FakeReply::json({{"ticket", "ABC"}})
                                                     << FakeReply::json({{"status", "error"}, {"msg", "课件尚未学习。"}}, 409)
                                                     << QStringLiteral("无法打开课件，请重试。") << QStringLiteral("课件尚未学习。");
    }

    // Both failures happen on one screen in turn, so the second message also has to replace the
    // first.
    void lectureFailures()
    {
        QFETCH(bool, withDuration);
        QFETCH(FakeReply, ticketReply);
        QFETCH(FakeReply, finishReply);
        QFETCH(QString, openText);
        QFETCH(QString, finishText);
        service->on("POST", QStringLiteral("/api/v1/lecture/ticket"), ticketReply);
        service->on("POST", QStringLiteral("/api/v1/study/finish-read-lecture/t1"), finishReply);
        auto* screen = push(std::make_unique<ReadLectureScreen>(
            taskOf<ReadLectureTask>(taskReply("read_lecture", withDuration)), [this] { ++done; }));
        QTRY_VERIFY(screen->isVisible());
        button(screen, QStringLiteral("openLecture"))->click();
        QTRY_COMPARE(screen->errorText(), openText);
        // The buttons are locked during an opening, so the test waits for its end before it
        // presses finish.
        QTRY_VERIFY(!screen->isOpening());
        QVERIFY(!shownPage());
        // Without a duration id the screen gives up before asking for a ticket, so the count is 0.
        // The malformed ticket is found only in the reply, so there it is 1.
        QCOMPARE(service->count("POST", QStringLiteral("/api/v1/lecture/ticket")), withDuration ? 1 : 0);
        button(screen, QStringLiteral("finishReadLecture"))->click();
        QTRY_COMPARE(screen->errorText(), finishText);
        QVERIFY(button(screen, QStringLiteral("finishReadLecture"))->isEnabled());
        QCOMPARE(done, 0);
    }

    // --- reading and video practices ---

    void practiceFinishedOnItsPageFinishesOnce()
    {
        // Videos get their ticket from video-ticket and articles from ticket, but both are then
        // opened under the same article/open address.
        serveTicket(QStringLiteral("/api/v1/article/video-ticket"));
        bool finished = false;
        // The handler reads the local variable by reference at each request, so setting finished
        // to true changes the next answer without a new stub.
        service->on("GET", completionPath, [&](const FakeRequest&) { return FakeReply::json({{"finished", finished}}); });
        auto* entry = push(std::make_unique<WatchVideoScreen>(taskOf<VideoStudyTask>(taskReply("watch_video")), [this] { ++done; }));
        // The pushed screen is a shell that chooses its content from the task. Without a date that
        // content is the practice screen.
        auto* screen = qobject_cast<FormalContentScreen*>(entry->content());
        QVERIFY(screen);
        QPushButton* start = button(screen, QStringLiteral("startPractice"));
        QTRY_VERIFY(start->isVisible());
        QCOMPARE(start->text(), QStringLiteral("开始视听练习"));
        start->click();
        ReadLecturePage* page = nullptr;
        QTRY_VERIFY((page = shownPage()));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("第3课：问候"));
        QCOMPARE(env->record->last()->loads.first(), service->url(QStringLiteral("/api/v1/article/open#") + ticket));
        // Two questions show that an unfinished answer keeps the poll going and leaves the page
        // open.
        QTRY_VERIFY(service->count("GET", completionPath) >= 2);
        QVERIFY(shownPage());
        QCOMPARE(done, 0);
        finished = true;
        QTRY_VERIFY(!shownPage()); // the next tick closes the page
        QTRY_COMPARE(done, 1);
        // Taken after the completion, so any tick of a poll still running would raise the count
        // during the 200 ms that follow.
        const int asked = service->count("GET", completionPath);
        QTest::qWait(200);
        QCOMPARE(done, 1);
        QCOMPARE(service->count("GET", completionPath), asked); // the poll stopped
        QVERIFY(!start->isEnabled());
    }

    void practiceClosedUnfinishedAsksOnceMore()
    {
        serveTicket(QStringLiteral("/api/v1/article/ticket"));
        // The string "true" is not the boolean true, so it has to count as unfinished. If it were
        // accepted, done would become 1.
        service->on("GET", completionPath, FakeReply::json({{"finished", "true"}}));
        auto* entry = push(std::make_unique<ReadArticleScreen>(taskOf<ArticleStudyTask>(taskReply("read_article")), [this] { ++done; }));
        auto* screen = qobject_cast<FormalContentScreen*>(entry->content());
        QVERIFY(screen);
        QTRY_VERIFY(screen->isVisible());
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("精读练习"));
        button(screen, QStringLiteral("startPractice"))->click();
        ReadLecturePage* page = nullptr;
        QTRY_VERIFY((page = shownPage()));
        QTRY_VERIFY(service->count("GET", completionPath) >= 1);
        closeViewer(page);
        // The screen is still opening until the viewer has closed and its last question is
        // settled. Counting earlier could catch that question in the middle and make the next
        // comparison fail.
        QTRY_VERIFY(!screen->isOpening());
        const int asked = service->count("GET", completionPath);
        QTest::qWait(200);
        QCOMPARE(service->count("GET", completionPath), asked);
        QCOMPARE(done, 0);
        // An unfinished practice can be started again, so the button comes back with its first
        // label.
        QVERIFY(button(screen, QStringLiteral("startPractice"))->isEnabled());
        QCOMPARE(button(screen, QStringLiteral("startPractice"))->text(), QStringLiteral("开始阅读练习"));
    }

    void pollRestsWhileThePageIsCovered()
    {
        serveTicket(QStringLiteral("/api/v1/article/ticket"));
        service->on("GET", completionPath, FakeReply::json({{"finished", false}}));
        auto* entry = push(std::make_unique<ReadArticleScreen>(taskOf<ArticleStudyTask>(taskReply("read_article")), [this] { ++done; }));
        auto* screen = qobject_cast<FormalContentScreen*>(entry->content());
        QTRY_VERIFY(screen->isVisible());
        button(screen, QStringLiteral("startPractice"))->click();
        QTRY_VERIFY(shownPage());
        QTRY_VERIFY(service->count("GET", completionPath) >= 1);
        // A page opened over the content page: nothing is asked, nothing is closed.
        auto* cover = push(std::make_unique<QWidget>());
        // Longer than one interval of 40 ms, so a question already due when the cover came up is
        // counted before the poll is expected to rest.
        QTest::qWait(60);
        const int asked = service->count("GET", completionPath);
        // From here a single question would finish the task. That makes the next 300 ms, about
        // seven intervals, a strict check that nothing is asked.
        service->on("GET", completionPath, FakeReply::json({{"finished", true}}));
        QTest::qWait(300);
        QCOMPARE(service->count("GET", completionPath), asked);
        // shownPage would give null here, because a covered page is not visible. The search in the
        // tree shows that the viewer is still there.
        QVERIFY(router->view()->findChild<ReadLecturePage*>());
        QCOMPARE(done, 0);
        // On top again: the poll asks again and closes the finished page.
        router->pop(cover);
        // The poll was only resting and was not stopped: with the cover gone it asks again without
        // another click.
        QTRY_VERIFY(service->count("GET", completionPath) > asked);
        QTRY_COMPARE(done, 1);
        QVERIFY(!shownPage());
    }

    // The text depends on the kind of practice when the ticket fails, but not when the duration id
    // is absent, since that is found before any ticket is requested.
    void practiceFailures_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("withDuration");
        QTest::addColumn<QString>("text");
        QTest::newRow("video ticket") << true << true << QStringLiteral("无法打开视频，请重试。");
        QTest::newRow("article ticket") << false << true << QStringLiteral("无法打开文章，请重试。");
        QTest::newRow("no duration") << false << false << QStringLiteral("任务或学习时长编号缺失。");
    }

    void practiceFailures()
    {
        QFETCH(bool, video);
        QFETCH(bool, withDuration);
        QFETCH(QString, text);
        service->on("POST", QStringLiteral("/api/v1/article/video-ticket"), FakeReply::error(500, QStringLiteral("busy")));
        // Status 200 with a number in place of the ticket string: a successful reply whose content
        // is unusable must end in the same way as a failed request.
        service->on("POST", QStringLiteral("/api/v1/article/ticket"), FakeReply::json({{"ticket", 12}}));
        // Built directly and not through the reading or video screen, so that the video flag can
        // come from the data row. The task type in the JSON has to agree with it.
        auto* screen = push(std::make_unique<FormalContentScreen>(
            StudyTask::fromJson(taskReply(video ? "watch_video" : "read_article", withDuration)), [this] { ++done; }, video,
            QStringLiteral("练习")));
        QTRY_VERIFY(screen->isVisible());
        button(screen, QStringLiteral("startPractice"))->click();
        QTRY_COMPARE(screen->errorText(), text);
        QTRY_VERIFY(button(screen, QStringLiteral("startPractice"))->isEnabled());
        QVERIFY(!shownPage());
        // The poll belongs to an opened page, so a failed start must not leave one running.
        QCOMPARE(service->count("GET", completionPath), 0);
    }

    void signingOutWhileThePageIsShownFinishesNothing()
    {
        // The page is opened under one session and the token changes while it is shown. An answer
        // that arrives afterwards belongs to somebody else's session and must not complete the
        // task.
        serveTicket(QStringLiteral("/api/v1/article/ticket"));
        service->on("GET", completionPath, FakeReply::json({{"finished", false}}));
        auto* entry = push(std::make_unique<ReadArticleScreen>(taskOf<ArticleStudyTask>(taskReply("read_article")), [this] { ++done; }));
        QTRY_VERIFY(entry->isVisible());
        button(entry, QStringLiteral("startPractice"))->click();
        QTRY_VERIFY(shownPage());
        setActiveAuthToken(QStringLiteral("tok2"));
        // Switched to finished only after the token change. If the poll went on as before, it
        // would raise done within the 250 ms.
        service->on("GET", completionPath, FakeReply::json({{"finished", true}}));
        const int asked = service->count("GET", completionPath);
        QTest::qWait(250);
        // One more question is allowed, because a tick may already be under way when the token
        // changes. More than one would mean that the poll kept running.
        QVERIFY(service->count("GET", completionPath) <= asked + 1);
        QCOMPARE(done, 0);
        // Restores the token before cleanup destroys the screens.
        setActiveAuthToken(QStringLiteral("tok1"));
    }

    void aTaskWithADueDateIsTheMediaReview()
    {
        // An empty due list makes the review's next button appear, which here plays the part of
        // finishing the task.
        service->on("GET", listsPath, listsReply(Json::array()));
        auto* entry = push(std::make_unique<ReadArticleScreen>(
            taskOf<ArticleStudyTask>(taskReply("read_article", true, "2026-12-26")), [this] { ++done; }));
        auto* review = qobject_cast<MediaReviewScreen*>(entry->content());
        QVERIFY(review);
        // The practice is not just hidden: its start button was never created for a dated task.
        QVERIFY(!button(entry, QStringLiteral("startPractice")));
        QPushButton* next = nullptr;
        // The && keeps isVisible from being called on null while the button does not exist yet.
        QTRY_VERIFY((next = button(review, QStringLiteral("mediaReviewNext"))) && next->isVisible());
        next->click();
        QCOMPARE(done, 1);
    }

    // --- the media review ---

    void reviewListsAndToggles()
    {
        // The first entry has two earlier dates and a note, the second has neither and another
        // type. Each row of texts below is therefore checked with and without its optional data.
        const Json due = Json::array({reviewItem("r1", "Im Zug - Teil 1", {{"previousDates", {"2026-12-01", "2026-12-08"}}, {"note", "慢速"}}),
                                      reviewItem("r2", "Am Markt", {{"type", "read_article"}})});
        const Json completed = Json::array({reviewItem("c1", "Beim Arzt", {{"moduleElementId", "6650b1a0c3d4e5f6020a0001"}})});
        service->on("GET", listsPath, listsReply(due, completed));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        QCOMPARE(texts(screen, QStringLiteral("mediaReviewRemaining")), QStringList{QStringLiteral("💪 加油！还剩下2个精读和视听练习要复习。")});
        // A title joins the kind, the prefix and the name, and the spaced hyphen in the name
        // becomes a dash: "Im Zug - Teil 1" is shown as "Im Zug – Teil 1".
        QCOMPARE(texts(screen, QStringLiteral("entryTitle")),
                 QStringList({QStringLiteral("视听练习 – A1 Im Zug – Teil 1"), QStringLiteral("阅读练习 – A1 Am Markt")}));
        QCOMPARE(texts(screen, QStringLiteral("entryNumber")), QStringList({QStringLiteral("1."), QStringLiteral("2.")}));
        // The count is the length of previousDates: two dates give 2, and an entry without the key
        // gives 0.
        QCOMPARE(texts(screen, QStringLiteral("reviewCount")), QStringList({QStringLiteral("已复习2次"), QStringLiteral("已复习0次")}));
        QCOMPARE(texts(screen, QStringLiteral("entryNote")), QStringList{QStringLiteral("备注：慢速")});
        QVERIFY(screen->findChild<QAbstractButton*>(QStringLiteral("mediaReviewBack"))->isVisible()); // pushed: it can be closed
        // The way on stays hidden as long as something is due; postponing is the other choice and
        // is enabled.
        QVERIFY(!button(screen, QStringLiteral("mediaReviewNext"))->isVisible());
        QVERIFY(button(screen, QStringLiteral("mediaReviewPostpone"))->isEnabled());

        button(screen, QStringLiteral("mediaReviewReverse"))->click();
        // Reversing moves r2 to the top, but the numbers follow the position and not the entry, so
        // the first one shown is still "1.".
        QCOMPARE(texts(screen, QStringLiteral("entryTitle")).value(0), QStringLiteral("阅读练习 – A1 Am Markt"));
        QCOMPARE(texts(screen, QStringLiteral("entryNumber")).value(0), QStringLiteral("1."));

        shownButtons(screen, QStringLiteral("toggleDates")).at(0)->click(); // of the first shown: r2, no dates
        QCOMPARE(texts(screen, QStringLiteral("reviewDates")), QStringList{QStringLiteral("暂无复习记录")});
        // Index 1 is r1 after the reversal. Opening its dates leaves those of r2 open, so each
        // entry keeps its own state.
        shownButtons(screen, QStringLiteral("toggleDates")).at(1)->click();
        QCOMPARE(texts(screen, QStringLiteral("reviewDates")),
                 QStringList({QStringLiteral("暂无复习记录"), QStringLiteral("2026-12-01、2026-12-08")}));
        QCOMPARE(texts(screen, QStringLiteral("toggleDates")), QStringList({QStringLiteral("隐藏复习时间"), QStringLiteral("隐藏复习时间")}));

        QPushButton* completedToggle = button(screen, QStringLiteral("mediaReviewCompletedToggle"));
        QCOMPARE(completedToggle->text(), QStringLiteral("显示所有已完成的精读和视听练习"));
        // The completed list is closed at first. Once it is open its titles come before the due
        // ones, which is why value(0) now gives the completed entry.
        completedToggle->click();
        QCOMPARE(completedToggle->text(), QStringLiteral("隐藏已完成的练习"));
        QCOMPARE(texts(screen, QStringLiteral("completedCount")), QStringList{QStringLiteral("已完成 1 个练习")});
        QCOMPARE(texts(screen, QStringLiteral("entryTitle")).value(0), QStringLiteral("视听练习 – A1 Beim Arzt"));

        screen->findChild<QAbstractButton*>(QStringLiteral("mediaReviewBack"))->click();
        // Either sign is enough, since a page being closed can be hidden or marked as removed
        // first.
        QTRY_VERIFY(Navigator::isRemoved(screen) || !screen->isVisible());
    }

    // The task screens share one app bar: its back arrow, Escape and Alt+Left all close the page
    // pushed onto the branch, and only it.
    void backArrowAndKeysCloseTheScreen_data()
    {
        QTest::addColumn<QString>("screenKind");
        QTest::addColumn<QString>("how");
        // Four screens times three ways of leaving give 12 rows, named like "lecture escape".
        for (const char* kind : {"lecture", "mediaReview", "studyPage", "studyPageLecture"})
            for (const char* how : {"arrow", "escape", "altLeft"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(how))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(how);
    }
    // Each branch prepares what its screen needs, waits until the app bar in question exists and
    // notes the name of its back button. The rest is the same for all of them.
    void backArrowAndKeysCloseTheScreen()
    {
        QFETCH(QString, screenKind);
        QFETCH(QString, how);
        service->on("GET", listsPath, listsReply(Json::array(), Json::array()));
        QWidget* screen = nullptr;
        QString backName;
        if (screenKind == QLatin1String("lecture")) {
            screen = push(std::make_unique<ReadLectureScreen>(taskOf<ReadLectureTask>(taskReply("read_lecture")), [this] { ++done; }));
            backName = QStringLiteral("pageBack");
        } else if (screenKind == QLatin1String("mediaReview")) {
            auto* review = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
            // The first load has to end before the test leaves, so that the screen is closed from
            // its settled state.
            QTRY_VERIFY(!review->state().busy());
            screen = review;
            backName = QStringLiteral("mediaReviewBack");
        } else if (screenKind == QLatin1String("studyPageLecture")) {
            // The study page showing a lecture task: the lecture screen's bar is the one shown.
            service->on("POST", QStringLiteral("/api/v1/study/next-task"), FakeReply::json(taskReply("read_lecture")));
            auto* study = push(std::make_unique<StudyScreen>());
            // The study page builds its content from the next-task reply, so the back button can
            // be looked up only after the page kind has changed.
            QTRY_VERIFY(study->pageKind() == StudyPageKind::readLecture);
            screen = study;
            backName = QStringLiteral("pageBack");
        } else {
            // The study page showing new cards: the card screen's app bar (results wait in the save
            // queue).
            service->on("POST", QStringLiteral("/api/v1/study/next-task"),
                        FakeReply::json(parseJson(R"({"status":"success","type":"new_flashcards","task":{"_id":"6650b1a0c3d4e5f601000101"},
                            "moduleElementId":"6650b1a0c3d4e5f6020a0001","flashcards":[{"_id":"6650b1a0c3d4e5f603c00001",
                            "type":"word","question":"房子","word":{"word":"Haus"}}]})")));
            auto* study = push(std::make_unique<StudyScreen>());
            // Here the back button has the study page's own name, because the card screen has its
            // own app bar.
            QTRY_VERIFY(study->pageKind() == StudyPageKind::newCards);
            screen = study;
            backName = QStringLiteral("studyPageBack");
        }
        QWidget* window = router->view()->window();
        // Qt delivers shortcuts to the active window only, so the key rows depend on this
        // activation.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* back = screen->findChild<QAbstractButton*>(backName);
        QVERIFY(back && back->isVisible());
        QCOMPARE(back->toolTip(), QStringLiteral("返回"));
        if (how == QLatin1String("arrow"))
            back->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(screen, Qt::Key_Escape);
        else
            QTest::keyClick(screen, Qt::Key_Left, Qt::AltModifier);
        // Checks for removal and not just for invisibility, since a page that is merely covered
        // would be hidden as well.
        QTRY_VERIFY(Navigator::isRemoved(screen));
        // Leaving a task early must not count as completing it, whichever way was used.
        QCOMPARE(done, 0);
        // The caller below is shown again.
        QTRY_VERIFY(app->caller() && app->caller()->isVisible());
    }

    void aFailedFirstLoadHidesTheWayOn()
    {
        // HTTP 200 with an error status still counts as a failed load. Without a list the screen
        // cannot know that nothing is due, so it must not offer the way on.
        service->on("GET", listsPath, FakeReply::json({{"status", "error"}}));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        QCOMPARE(texts(screen, QStringLiteral("errorText")), QStringList{QStringLiteral("无法加载复习列表，请重试。")});
        QVERIFY(!button(screen, QStringLiteral("mediaReviewNext"))->isVisible());
        QVERIFY(!button(screen, QStringLiteral("mediaReviewPostpone"))->isEnabled());
        QVERIFY(!button(screen, QStringLiteral("mediaReviewReverse"))->isEnabled());
        // A second stub for the same method and path replaces the first, so the refresh gets a
        // good but empty list.
        service->on("GET", listsPath, listsReply(Json::array()));
        button(screen, QStringLiteral("mediaReviewRefresh"))->click();
        QTRY_VERIFY(button(screen, QStringLiteral("mediaReviewNext"))->isVisible());
        QVERIFY(texts(screen, QStringLiteral("errorText")).isEmpty());
        // Still off after a successful load, because an empty list leaves nothing to postpone.
        QVERIFY(!button(screen, QStringLiteral("mediaReviewPostpone"))->isEnabled());
    }

    void aReviewDoneOnItsPageClosesItAndReloads()
    {
        // The ticket reply carries the due date at the time of opening. The poll compares the
        // later status dates with it, and a changed date means that the review was done.
        serveTicket(QStringLiteral("/api/v1/article/media-review-ticket"), {{"date", "2026-12-20"}});
        service->on("GET", listsPath, listsReply(Json::array({reviewItem("r1", "Im Zug")})));
        QString statusDate = QStringLiteral("2026-12-20");
        // Reads statusDate at each request, so the test can move the date while the page stays
        // open.
        service->on("GET", QStringLiteral("/api/v1/article/media-review-status/r1"), [&](const FakeRequest&) {
            return FakeReply::json({{"status", "success"}, {"date", toStd(statusDate)}});
        });
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        // The title itself is the button that opens an entry.
        shownButtons(screen, QStringLiteral("entryTitle")).at(0)->click();
        ReadLecturePage* page = nullptr;
        QTRY_VERIFY((page = shownPage()));
        // The page title joins kind and name with a plain hyphen, unlike the dash in the list.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("视听练习 - A1 Im Zug"));
        QCOMPARE(service->lastRequest("POST", QStringLiteral("/api/v1/article/media-review-ticket"))->json(), (Json{{"taskId", "r1"}}));
        QVERIFY(screen->state().busy());
        // Both answers repeat 2026-12-20, the date from the ticket, so the page has to stay open.
        QTRY_VERIFY(service->count("GET", QStringLiteral("/api/v1/article/media-review-status/r1")) >= 2);
        QVERIFY(shownPage());
        // The new list is stubbed before the date changes. In the other order the reload after
        // closing could still fetch the old entry.
        service->on("GET", listsPath, listsReply(Json::array()));
        statusDate = QStringLiteral("2026-12-27");
        QTRY_VERIFY(!shownPage());
        QTRY_VERIFY(!screen->state().busy());
        // One load at the start and one after the review, so closing by the poll reloads once and
        // not twice.
        QCOMPARE(service->count("GET", listsPath), 2);
        QVERIFY(button(screen, QStringLiteral("mediaReviewNext"))->isVisible());
        QVERIFY(!screen->poll()->isRunning());
    }

    // The status date differs from the ticket's date from the beginning, so the very first
    // question ends each review. The second round shows that the poll starts afresh after it has
    // stopped once.
    void everyReviewInARowIsPolledUntilDone()
    {
        serveTicket(QStringLiteral("/api/v1/article/media-review-ticket"), {{"date", "2026-12-20"}});
        service->on("GET", listsPath, listsReply(Json::array({reviewItem("r1", "Im Zug"), reviewItem("r2", "Am Bahnhof")})));
        for (const char* id : {"r1", "r2"})
            service->on("GET", QStringLiteral("/api/v1/article/media-review-status/") + QLatin1String(id),
                        FakeReply::json({{"status", "success"}, {"date", "2026-12-27"}}));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        // Round 0 opens the first entry, r1, and round 1 the second, r2. The stubbed list never
        // changes, so the indexes still fit after the reload.
        for (const int round : {0, 1}) {
            QTRY_VERIFY(!screen->state().busy());
            shownButtons(screen, QStringLiteral("entryTitle")).at(round)->click();
            const QString status = QStringLiteral("/api/v1/article/media-review-status/r%1").arg(round + 1);
            // Exactly one question per review: the first answer already shows the new date. Asking
            // again after the page has closed would make it 2.
            QTRY_COMPARE(service->count("GET", status), 1);
            QTRY_VERIFY(!screen->state().busy());
            QVERIFY(!shownPage()); // closed by the poll, not left open
            QCOMPARE(service->count("GET", status), 1);
        }
        // The first load plus one reload after each of the two reviews.
        QCOMPARE(service->count("GET", listsPath), 3);
    }

    void aReviewClosedByTheLearnerReloads()
    {
        serveTicket(QStringLiteral("/api/v1/article/media-review-ticket")); // no date: a null date
        service->on("GET", listsPath, listsReply(Json::array({reviewItem("r1", "Im Zug")})));
        // The status has no date either. Two absent dates are equal and so mean no change; taking
        // an absent date for a new one would close the page at the first question.
        service->on("GET", QStringLiteral("/api/v1/article/media-review-status/r1"), FakeReply::json({{"status", "success"}}));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        shownButtons(screen, QStringLiteral("entryTitle")).at(0)->click();
        ReadLecturePage* page = nullptr;
        QTRY_VERIFY((page = shownPage()));
        QTRY_VERIFY(service->count("GET", QStringLiteral("/api/v1/article/media-review-status/r1")) >= 2);
        QVERIFY(shownPage()); // no date either side: not done
        closeViewer(page);
        QTRY_VERIFY(!screen->state().busy());
        // Closing by hand reloads the list as well, since the screen goes back to it in either
        // case.
        QCOMPARE(service->count("GET", listsPath), 2);
        QVERIFY(!screen->state().error());
    }

    // A valid id has 24 hexadecimal digits in either case. The first row mixes in the capitals
    // B1A0, the second is one digit short and the third ends in z.
    void completedMaterial_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << QStringLiteral("6650B1A0c3d4e5f6020a0001") << true;
        QTest::newRow("23 characters") << QStringLiteral("6650b1a0c3d4e5f6020a000") << false;
        QTest::newRow("not hexadecimal") << QStringLiteral("6650b1a0c3d4e5f6020a000z") << false;
    }

    void completedMaterial()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        serveTicket(QStringLiteral("/api/v1/article/material-ticket"));
        // The entry is only in the completed list. It is opened by its moduleElementId through
        // material-ticket, and not by a task id like a due review.
        service->on("GET", listsPath, listsReply(Json::array(), Json::array({reviewItem("c1", "Beim Arzt", {{"moduleElementId", toStd(id)}})})));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        // Without this click no entry title is shown and the index below would be out of range.
        button(screen, QStringLiteral("mediaReviewCompletedToggle"))->click();
        shownButtons(screen, QStringLiteral("entryTitle")).at(0)->click();
        if (valid) {
            ReadLecturePage* page = nullptr;
            QTRY_VERIFY((page = shownPage()));
            // The id is sent exactly as it came, with its capitals, so accepting both cases must
            // not turn into rewriting it.
            QCOMPARE(service->lastRequest("POST", QStringLiteral("/api/v1/article/material-ticket"))->json(),
                     (Json{{"moduleElementId", toStd(id)}}));
            closeViewer(page);
            QTRY_VERIFY(!screen->state().busy());
            QCOMPARE(service->count("GET", listsPath), 1); // no reload
            QVERIFY(!screen->state().error());
        } else {
            QTRY_VERIFY(!screen->state().busy());
            QCOMPARE(screen->state().error(), QStringLiteral("无法打开已完成的练习，请刷新后重试。"));
            // A malformed id is refused before the request, so the service never sees it.
            QCOMPARE(service->count("POST", QStringLiteral("/api/v1/article/material-ticket")), 0);
        }
    }

    // The choice is an index into the hours offered: 2 stands for one hour and 13 for twelve. The
    // rows that close without confirming also choose twelve hours first, to show that a choice
    // alone sends nothing.
    void postponeSendsTheChosenHours_data()
    {
        QTest::addColumn<int>("choice"); // -1 keeps the default
        QTest::addColumn<QString>("close"); // how the dialog closes
        QTest::addColumn<QByteArray>("sent"); // empty: nothing
        QTest::newRow("default") << -1 << QStringLiteral("confirm") << QByteArray("{\"hours\":0.25}");
        // Hours are floating point numbers, so one hour is written as 1.0. The comparison is made
        // on the raw bytes, and a body with 1 would fail.
        QTest::newRow("one hour") << 2 << QStringLiteral("confirm") << QByteArray("{\"hours\":1.0}");
        QTest::newRow("twelve hours") << 13 << QStringLiteral("confirm") << QByteArray("{\"hours\":12.0}");
        QTest::newRow("back") << 13 << QStringLiteral("back") << QByteArray();
        QTest::newRow("close button") << 13 << QStringLiteral("closeButton") << QByteArray();
        QTest::newRow("tap outside") << 13 << QStringLiteral("outside") << QByteArray();
    }

    void postponeSendsTheChosenHours()
    {
        QFETCH(int, choice);
        QFETCH(QString, close);
        QFETCH(QByteArray, sent);
        service->on("GET", listsPath, listsReply(Json::array({reviewItem("r1", "Im Zug")})));
        service->on("POST", postponePath, FakeReply::json({{"status", "success"}}));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        button(screen, QStringLiteral("mediaReviewPostpone"))->click();
        WebPostponeDialog* dialog = nullptr;
        // The dialog is looked up under the router's view and not under the screen, and it appears
        // on a later turn.
        QTRY_VERIFY((dialog = router->view()->findChild<WebPostponeDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("推迟复习所有精读和视听练习"));
        QCOMPARE(dialog->panel()->width(), 800);
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("webPostponeChoice"));
        QCOMPARE(box->currentText(), QStringLiteral("0.25小时"));
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user.
        // The signal is therefore sent by hand, as the dialog would otherwise not learn of the
        // choice.
        if (choice >= 0) {
            box->setCurrentIndex(choice);
            Q_EMIT box->activated(choice);
        }
        const auto actions = dialog->findChildren<QPushButton*>(QStringLiteral("webPostponeButton"));
        // The buttons are told apart by order: 0 confirms and 1 goes back. The size check guards
        // both indexes.
        QCOMPARE(actions.size(), 2);
        // The last branch clicks in the middle, 4 pixels above the lower edge. The dialog widget
        // reaches beyond its panel there, so this point counts as outside; for a height of 800 it
        // would be y = 796.
        if (close == QLatin1String("confirm"))
            actions.at(0)->click();
        else if (close == QLatin1String("back"))
            actions.at(1)->click();
        else if (close == QLatin1String("closeButton"))
            dialog->closeButton()->click();
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(dialog->width() / 2, dialog->height() - 4));
        // Waits until the dialog has left the widget tree, not just until it is hidden.
        QTRY_VERIFY(!router->view()->findChild<WebPostponeDialog*>());
        // Proving that nothing was sent needs a pause first. The list count stays at 1, so
        // cancelling does not reload either.
        if (sent.isEmpty()) {
            QTest::qWait(100);
            QCOMPARE(service->count("POST", postponePath), 0);
            QCOMPARE(service->count("GET", listsPath), 1);
        } else {
            QTRY_COMPARE(service->count("POST", postponePath), 1);
            QCOMPARE(service->lastRequest("POST", postponePath)->body, sent);
            // A successful postponement changes what is due, so the list is loaded a second time.
            QTRY_COMPARE(service->count("GET", listsPath), 2);
            QTRY_VERIFY(!screen->state().busy());
        }
    }

    void aFailedPostponementShowsItsText()
    {
        service->on("GET", listsPath, listsReply(Json::array({reviewItem("r1", "Im Zug")})));
        service->on("POST", postponePath, FakeReply::json({{"status", "error"}}));
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        // Started without waiting for its result, because it cannot end before the test itself has
        // pressed a button in the dialog.
        fireAndForget(screen->postpone());
        WebPostponeDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = router->view()->findChild<WebPostponeDialog*>()));
        dialog->findChildren<QPushButton*>(QStringLiteral("webPostponeButton")).at(0)->click();
        QTRY_COMPARE(screen->state().error(), QStringLiteral("推迟失败，请重试。"));
        QTRY_VERIFY(!screen->state().busy());
        // A failed postponement changes nothing at the service, so the list is kept and the error
        // stays readable instead of being cleared by a reload.
        QCOMPARE(service->count("GET", listsPath), 1);
    }

    void tutorialLinks()
    {
        service->on("GET", listsPath, listsReply(Json::array()));
        // Set before the screen is built and the links are used; the addresses below begin with
        // this base.
        mutableConfig().studyPages.mediaStorage = QStringLiteral("https://media.example.test");
        auto* screen = push(std::make_unique<MediaReviewScreen>([this] { ++done; }));
        QTRY_VERIFY(!screen->state().busy());
        auto* advice = screen->findChild<QLabel*>(QStringLiteral("mediaReviewAdvice"));
        // The signal is emitted directly, because clicking a link in rich text would depend on
        // where the layout puts it.
        Q_EMIT advice->linkActivated(QStringLiteral("shadowing"));
        Q_EMIT advice->linkActivated(QStringLiteral("translation"));
        // Checked before the two at() calls, which require the indexes 0 and 1 to exist.
        QCOMPARE(env->platform.openedUrls->size(), 2);
        // Compared in encoded form, so the test also pins how the non-ASCII file names are
        // percent-encoded. The two dots before mp4 belong to the expected name.
        QCOMPARE(env->platform.openedUrls->at(0).toEncoded(),
                 QByteArray("https://media.example.test/%E5%BD%B1%E5%AD%90%E8%B7%9F%E8%AF%BB..mp4"));
        QCOMPARE(env->platform.openedUrls->at(1).toEncoded(),
                 QByteArray("https://media.example.test/%E7%BF%BB%E8%AF%91%E7%BB%83%E4%B9%A0.mp4"));
    }

    // The dialog's shell on its own: without a close callback its close button is disabled.
    void aShellWithoutCloseCallback()
    {
        // The button is given an empty callback as well. It has to be disabled like the close
        // button, so that neither looks usable when a click could do nothing.
        WebPostponeDialog dialog(false, QStringLiteral("推迟"), new QLabel(QStringLiteral("正文")),
                                 {webPostponeButton(QStringLiteral("确定"), {}, true)});
        QVERIFY(!dialog.closeButton()->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("webPostponeButton"))->isEnabled());
        // The value 12.0 selects the entry shown as "12小时": whole hours appear without decimals,
        // while a quarter of an hour reads "0.25小时". With no callback the box is shown but locked.
        QWidget* select = webPostponeSelect<double>(false, QStringLiteral("小时"), webPostponeHours(), 12.0, {});
        QCOMPARE(select->findChild<QComboBox*>()->currentText(), QStringLiteral("12小时"));
        QVERIFY(!select->findChild<QComboBox*>()->isEnabled());
        // The select is used here outside any dialog, so the test frees it itself.
        delete select;
    }
};

// Runs the private slots in turn, with init and cleanup around each one. A slot with a matching
// _data function runs once for every row.
QTEST_MAIN(PageStudyTasksTest)
#include "tst_page_study_tasks.moc"
