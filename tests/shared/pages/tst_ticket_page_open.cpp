// openTicketPage through the router: the page is pushed on the caller's branch and awaited; a
// change of session while the ticket is asked for shows nothing.
#include "app_pages.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/routes.h"
#include "core/routing/navigator.h"
#include "core/routing/page_registry.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "features/auth/providers/auth_provider.h"
#include "shared/pages/read_lecture_page.h"
#include "shared/pages/read_lecture_player.h"
#include "shared/pages/ticket_page.h"
#include "support/caller_router.h"
#include "support/page_test_environment.h"
#include "support/run_task.h"
#include "support/test_auth.h"

#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString ticketPath = QStringLiteral("/api/v1/lecture/ticket");
// Sixteen characters repeated four times make 64 lower-case hex digits, a form the page accepts;
// anInvalidTicketFailsWithoutAPage changes only the letter case.
const QString ticket = QString(QStringLiteral("abcdef0123456789")).repeated(4);

TicketPageRequest lectureRequest()
{
    TicketPageRequest request;
    request.ticketPath = ticketPath;
    request.body = {{"taskId", "t1"}, {"durationId", "d1"}};
    request.openPath = QStringLiteral("/api/v1/lecture/open");
    request.title = QStringLiteral("教学课件");
    return request;
}

} // namespace

// Each case gets a fresh environment and router from init(). The raw pointers borrow from `env`
// and `app`, so they are valid only between init() and cleanup().
class TicketPageOpenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestEnvironment> env;
    MemoryPlatform* platform = nullptr;
    std::shared_ptr<WebViewRecord> record;
    FakeService* service = nullptr;
    std::unique_ptr<CallerRouter> app;
    Router* router = nullptr;

    QWidget* caller() const { return app->caller(); }

private Q_SLOTS:
    void init()
    {
        resetConfig();
        env = std::make_unique<PageTestEnvironment>();
        platform = &env->platform;
        record = env->record;
        service = &env->service;
        app = std::make_unique<CallerRouter>(QSize(900, 700));
        router = app->router.get();
        // The cases pass caller() to openTicketPage as soon as they start, so the router must have
        // built that widget first.
        QTRY_VERIFY(caller());
    }

    void cleanup()
    {
        // The router and its pages go while the environment they ran against still exists, the
        // reverse of the order in init().
        app.reset();
        record.reset();
        env.reset();
    }

    void showsThePageUntilItIsClosed()
    {
        service->on("POST", ticketPath, FakeReply::json({{"ticket", toStd(ticket)}, {"date", "2026-01-01"}}));
        std::optional<Json> reply;
        bool finished = false;
        // Without captures, the pointers are copied into the coroutine's own frame and survive its
        // suspensions; the locals they point to must outlive the task.
        auto task = [](QWidget* from, std::optional<Json>* out, bool* done) -> QCoro::Task<void> {
            *out = co_await openTicketPage(from, QStringLiteral("tok1"), lectureRequest());
            *done = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the request is under
        // way before anything awaits `running`.
        auto running = task(caller(), &reply, &finished);
        QTRY_VERIFY(router->view()->findChild<ReadLecturePage*>());
        // Gives a task that wrongly ends when the page appears, not when it closes, time to show
        // itself.
        QTest::qWait(100);
        QVERIFY(!finished);
        ReadLecturePage* page = router->view()->findChild<ReadLecturePage*>();
        QVERIFY(page->isVisible());
        // The ticket follows `#`, as in /api/v1/lecture/open#abcdef..., and a URL fragment is not
        // sent in an HTTP request.
        QCOMPARE(record->last()->loads.first(), service->url(QStringLiteral("/api/v1/lecture/open#") + ticket));
        QCOMPARE(service->lastRequest("POST", ticketPath)->json(), lectureRequest().body);
        QCOMPARE(service->lastRequest("POST", ticketPath)->header("Authorization"), QByteArray("Bearer tok1"));
        page->findChild<QToolButton*>(QStringLiteral("closePage"))->click();
        QTRY_VERIFY(finished);
        QVERIFY(reply);
        // The caller receives the ticket reply itself, including fields besides `ticket`.
        QCOMPARE(jsonOptionalString(*reply, "date"), QStringLiteral("2026-01-01"));
        QVERIFY(runTask(std::move(running)).finished);
    }

    void aChangeOfSessionShowsNothing()
    {
        // The delay keeps the reply outstanding while the token changes from tok1 to tok2 below.
        service->on("POST", ticketPath, FakeReply::json({{"ticket", toStd(ticket)}}).withDelay(150ms));
        auto run = openTicketPage(caller(), QStringLiteral("tok1"), lectureRequest());
        setActiveAuthToken(QStringLiteral("tok2"));
        const auto outcome = runTask(std::move(run));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        // The outer value says the task returned normally, the empty inner one that there is no
        // reply: a changed session is not an error.
        QVERIFY(!outcome.value->has_value());
        QVERIFY(!router->view()->findChild<ReadLecturePage*>());
    }

    void anInvalidTicketFailsWithoutAPage()
    {
        service->on("POST", ticketPath, FakeReply::json({{"ticket", toStd(ticket.toUpper())}}));
        const auto outcome = runTask(openTicketPage(caller(), QStringLiteral("tok1"), lectureRequest()));
        QVERIFY(outcome.error);
        QVERIFY(!router->view()->findChild<ReadLecturePage*>());
        // The ticket is refused before a web view is created, not merely before the page is shown.
        QVERIFY(record->views.empty());
    }
};

QTEST_MAIN(TicketPageOpenTest)
#include "tst_ticket_page_open.moc"
