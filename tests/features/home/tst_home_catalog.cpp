// The course catalogue on the home page against the fake service: opening a course page by ticket,
// the reload after it is closed, a failed ticket, and the location notice.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/screens/home_catalog.h"
#include "features/home/screens/home_screen.h"
#include "features/study/page/providers/study_providers.h"
#include "shared/pages/read_lecture_page.h"
#include "features/home/home_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/recording_web_view.h"
#include "support/run_task.h"

#include <QPushButton>
#include <QtTest>

// Needed for the reply column of failedTicketShowsItsText, which holds Json values.
Q_DECLARE_METATYPE(qv::Json)

using namespace qv;
using namespace qv::test;

namespace {

const QString kHome = QStringLiteral("/api/v1/home");
const QString kCatalog = QStringLiteral("/api/v1/home/catalog");
const QString kTicket = QStringLiteral("/api/v1/course-catalog/ticket");
const QString kTicketValue = QString(64, QLatin1Char('a'));

// The home page with its catalogue, on recorded web views in place of real ones. Each test starts
// signed in and has to wait for catalog() before it uses the page.
struct App {
    MemoryPlatform platform;
    // Installed before the router is built, so the pages opened later get the recording views, and
    // their addresses can be read from the record.
    std::shared_ptr<WebViewRecord> record = installRecordingWebViews();
    FakeService service;
    ProviderContainer container;
    std::unique_ptr<Router> router;

    App()
    {
        prepareHomeSession(service, container);
        service.on("GET", kHome,
                   FakeReply::json({{"success", true},
                                    {"data", {{"currentCourse", {{"name", "英语"}}},
                                              {"subscription", {{"active", true}, {"frozen", false}}},
                                              {"studyDate", "2025-03-07"}}}}));
        // The list holds one usable course, because the plain text in it is skipped. Its id is the
        // number 7, which the ticket request later has to send as text.
        service.on("GET", kCatalog,
                   FakeReply::json({{"data", {{"locationNotice", true},
                                              {"current", {{"_id", "c-en"}, {"name", "英语"}}},
                                              {"courses", {{{"_id", 7}, {"name", "德语"}}, "skip me"}}}}}));
        container.read(studyQueueProvider);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(1100, 900);
        router->view()->show();
        signInHome(container);
    }
    // The pages go first, while the session, the container and the service they use still exist.
    ~App()
    {
        router.reset();
        endHomeSession();
    }

    // Null until the catalogue shows its content, so waiting for it also waits for the load. It is
    // looked up anew on each call and not kept, since a reload may rebuild the widgets.
    HomeCatalog* catalog()
    {
        auto* found = router->view()->findChild<HomeCatalog*>();
        return found && found->findChild<QWidget*>(QStringLiteral("catalogContent")) ? found : nullptr;
    }

    // "查看更多" of the grid's only course (the current course's card comes first).
    QPushButton* gridCourseButton()
    {
        // Calls catalog() without a null check, so a test must have waited for the catalogue
        // first.
        const auto buttons = catalog()->findChildren<QPushButton*>(QStringLiteral("catalogCourseMore"));
        return buttons.isEmpty() ? nullptr : buttons.last();
    }
};

} // namespace

// The tests click what a learner would click and read the outcome from three places: the requests
// counted by the service, the recorded web view and the snack bar.
class HomeCatalogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void courseOpensByTicketAndReloadsWhenClosed_data()
    {
        QTest::addColumn<QString>("ticket");
        QTest::newRow("64 hex characters") << kTicketValue;
        // The course ticket's form is not checked: any text opens the page.
        QTest::newRow("any other text") << QStringLiteral("Kurs-7_ABC");
    }

    void courseOpensByTicketAndReloadsWhenClosed()
    {
        QFETCH(QString, ticket);
        App app;
        app.service.on("POST", kTicket, FakeReply::json({{"ticket", toStd(ticket)}}));
        QTRY_VERIFY(app.catalog());
        // One button on the current course's card and one in the grid.
        QCOMPARE(app.catalog()->findChildren<QPushButton*>(QStringLiteral("catalogCourseMore")).size(), 2);
        // Both counts are taken before the page opens, so the increase after closing can be told
        // from the loads at the start.
        const int homeLoads = app.service.count("GET", kHome);
        const int catalogLoads = app.service.count("GET", kCatalog);

        app.gridCourseButton()->click();
        ReadLecturePage* page = nullptr;
        // The page has to be visible as well as present, and the pointer is kept for closing it
        // later.
        QTRY_VERIFY((page = app.router->view()->findChild<ReadLecturePage*>()) && page->isVisible());
        const auto asked = app.service.requests("POST", kTicket);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].json(), Json({{"courseId", "7"}, {"dark", false}}));
        // The ticket is placed after the # as the fragment, the part of an address that is not
        // sent in the HTTP request.
        QCOMPARE(app.record->views.back()->url(),
                 app.service.url(QStringLiteral("/api/v1/course-catalog/open#") + ticket));

        // Closing the page is what triggers the reload of both the home data and the catalogue.
        app.router->pop(page);
        QTRY_VERIFY(app.service.count("GET", kHome) > homeLoads);
        QTRY_VERIFY(app.service.count("GET", kCatalog) > catalogLoads);
    }

    // The status alone does not decide: a reply of 200 also fails if the ticket is missing or is a
    // number. The service's own message "x" is never shown, since all rows expect the same fixed
    // text.
    void failedTicketShowsItsText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("reply");
        QTest::newRow("refused") << 500 << Json{{"message", "x"}};
        QTest::newRow("no ticket") << 200 << Json{{"message", "x"}};
        QTest::newRow("a ticket that is no text") << 200 << Json{{"ticket", 7}};
    }

    void failedTicketShowsItsText()
    {
        QFETCH(int, status);
        QFETCH(Json, reply);
        App app;
        app.service.on("POST", kTicket, FakeReply::json(reply, status));
        QTRY_VERIFY(app.catalog());
        app.gridCourseButton()->click();
        QTRY_VERIFY(SnackBar::current(app.catalog()));
        QCOMPARE(SnackBar::current(app.catalog())->text(), QStringLiteral("无法打开课程，请稍后重试。"));
        // A failed ticket must not leave an empty lecture page behind.
        QVERIFY(!app.router->view()->findChild<ReadLecturePage*>());
    }

    // The catalogue reply keeps asking for the notice on every load, so its absence after the
    // reload can only come from the learner having closed it.
    void closedNoticeStaysClosedOverReloads()
    {
        App app;
        QTRY_VERIFY(app.catalog());
        QVERIFY(app.catalog()->findChild<QWidget*>(QStringLiteral("catalogLocationNotice")));
        app.catalog()->findChild<QPushButton*>(QStringLiteral("catalogNoticeClose"))->click();
        QVERIFY(app.catalog()->noticeDismissed());
        const int catalogLoads = app.service.count("GET", kCatalog);
        app.router->view()->findChild<QPushButton*>(QStringLiteral("homeRefresh"))->click();
        QTRY_VERIFY(app.service.count("GET", kCatalog) > catalogLoads);
        // The content can be missing for a while during a reload, so it is waited for again before
        // anything is searched in it.
        QTRY_VERIFY(app.catalog());
        QVERIFY(!app.catalog()->findChild<QWidget*>(QStringLiteral("catalogLocationNotice")));
    }
};

QTEST_MAIN(HomeCatalogTest)
#include "tst_home_catalog.moc"
