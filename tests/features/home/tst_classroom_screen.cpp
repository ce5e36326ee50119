// The classroom page on the real router and session against the fake service: its load, the
// remaining-days table in the reply's order, the intensity and course changes and their failures.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/screens/classroom_chart.h"
#include "features/home/screens/classroom_screen.h"
#include "features/study/page/providers/study_providers.h"
#include "features/home/home_session.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QComboBox>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// Lets a FakeReply travel inside a QVariant, which is how addColumn and QFETCH carry the reply
// column of failedChangeShowsItsText.
Q_DECLARE_METATYPE(qv::test::FakeReply)

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kClassroom = QStringLiteral("/api/v1/classroom");
const QString kHome = QStringLiteral("/api/v1/home");

// A returning learner; the levels are written out of alphabetical order on purpose.
QByteArray classroomReply(const char* intensity)
{
    // The intensity is pasted in without quotes, so "75" reaches the page as the number 75. The
    // reply is kept as bytes so that B1, A1, A2, C1 go out in exactly this order. The four values
    // cover the cases of the table: a whole number, a negative one for a finished level, a
    // fraction and null.
    return QByteArray(R"({"data": {"intensity": )") + intensity + R"(, "newStudent": false,
        "course": {"_id": "c-de", "name": "德语", "highestLevel": "C1"},
        "courses": [{"_id": "c-de", "name": "德语"}],
        "ranking": [{"name": "小王", "course": "德语", "days": 2, "minutes": 90, "cards": 120, "remainingDays": 30}],
        "remaining": {"B1": 40, "A1": -1, "A2": 12.4, "C1": null},
        "percentage": 12.5,
        "history": [{"date": "03-01", "oldCards": 3, "newCards": 4}, {"date": "03-02", "oldCards": 5, "newCards": 1}],
        "future": [{"date": "03-03", "value": 9}],
        "week": [{"date": "03-01", "value": 20}]}})";
}

// Everything one test needs to run the real pages. Members are destroyed from the bottom up, so
// the container goes before the service and the platform it was used with.
struct App {
    MemoryPlatform platform;
    FakeService service;
    ProviderContainer container;
    std::unique_ptr<Router> router;

    // The order matters: the session is prepared first, the home reply is registered before a
    // router exists that could ask for it, and signing in comes last, when the pages have a
    // visible view and a service that answers.
    App()
    {
        prepareHomeSession(service, container);
        // Keeps the waits between page data retries in the milliseconds, far below the five
        // seconds that open() allows for a load.
        mutableConfig().pageData.firstRetryDelay = 5ms;
        mutableConfig().pageData.maxRetryDelay = 20ms;
        service.on("GET", kHome,
                   FakeReply::json({{"success", true},
                                    {"data", {{"subscription", {{"active", true}, {"frozen", false}}},
                                              {"studyDate", "2025-03-07"}}}}));
        container.read(studyQueueProvider);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(1100, 900);
        router->view()->show();
        signInHome(container);
    }
    // The router has to be reset by hand. Members are destroyed only after this body, so without
    // the reset the pages would still be alive when the session is ended.
    ~App()
    {
        router.reset();
        endHomeSession();
    }

    // Goes to the classroom and waits until its load has ended, well or badly. The page must exist
    // as soon as go() returns, otherwise the result is null. A timeout is not reported either, so
    // a test has to check the pointer and then data() before it relies on the content.
    ClassroomScreen* open()
    {
        router->go(routes::classroom);
        auto* page = router->view()->findChild<ClassroomScreen*>();
        if (page)
            (void)QTest::qWaitFor([page] { return !page->isLoading(); }, 5000); // the caller checks the state
        return page;
    }
};

// Collects the texts of all labels that share one object name, in the order findChildren delivers
// them. The table checks compare whole lists, so they cover the order of the rows as well as their
// content.
QStringList texts(QWidget* root, const QString& name)
{
    QStringList result;
    for (QLabel* label : root->findChildren<QLabel*>(name))
        result.append(label->text());
    return result;
}

} // namespace

// Each test builds its own App, registers the classroom reply and only then calls open(), because
// opening the page starts the load. After that the tests act through the named child widgets and
// judge the result by the page's state and by the requests the service has counted.
class ClassroomScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Follows one intensity change from the click to the reload of both the classroom and the home
    // data. It also checks how the standing of a returning learner is drawn from the reply.
    void showsTheStandingAndPostsTheIntensity()
    {
        App app;
        app.service.on("GET", kClassroom, FakeReply::raw(200, classroomReply("75"), "application/json"));
        app.service.on("POST", QStringLiteral("/api/v1/classroom/intensity"), FakeReply::json({{"success", true}}));
        ClassroomScreen* page = app.open();
        QVERIFY(page && page->data());

        // The table follows the reply's key order; the finished level is left out.
        QCOMPARE(texts(page, QStringLiteral("classroomLevel")), (QStringList{QStringLiteral("B1"), QStringLiteral("A2"), QStringLiteral("C1")}));
        // 40 is shown as it is, 12.4 loses its fraction and becomes 12, and null is worded as
        // endlessly many days.
        QCOMPARE(texts(page, QStringLiteral("classroomDays")), (QStringList{QStringLiteral("40天"), QStringLiteral("12天"), QStringLiteral("无穷多天")}));
        // The percentage is written with two decimals, so 12.5 becomes 12.50.
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("classroomProgressTitle"))->text().contains(
            QStringLiteral("12.50%的德语")));
        // One chart each for the history, future and week series of the reply.
        QCOMPARE(page->findChildren<ClassroomChart*>().size(), 3);
        // Each is drawn by the chart module (found beside the App library), not its stand-in.
        QCOMPARE(page->findChildren<QGraphicsView*>().size(), 3);
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("classroomChartMissing")));

        // 75 is not offered: the selector shows 100, and 100 is posted.
        auto* selector = page->findChild<QComboBox*>(QStringLiteral("classroomIntensity"));
        QCOMPARE(selector->currentText(), QStringLiteral("100%"));
        // Taken before the click, so the check at the end sees only home loads caused by the
        // change.
        const int homeLoads = app.service.count("GET", kHome);
        page->findChild<QPushButton*>(QStringLiteral("classroomSubmitIntensity"))->click();
        // Checked without waiting: the click itself must put the page into the loading state,
        // before any reply can arrive.
        QVERIFY(page->isLoading());
        // The first GET came from open(), the second is the reload that follows the accepted
        // change.
        QTRY_COMPARE(app.service.count("GET", kClassroom), 2);
        QTRY_VERIFY(!page->isLoading());
        const auto posted = app.service.requests("POST", QStringLiteral("/api/v1/classroom/intensity"));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].json(), Json({{"intensity", 100}}));
        QCOMPARE(SnackBar::current(page)->text(), QStringLiteral("设置成功！"));
        // The home data is loaded again as well. Only an increase is asked for, so the test does
        // not depend on how many home loads there are.
        QTRY_VERIFY(app.service.count("GET", kHome) > homeLoads);

        // Only one joined course: the menu offers nothing to switch to.
        auto* menu = page->findChild<QMenu*>(QStringLiteral("classroomSwitchMenu"));
        // The joined course c-de is also the current one, so it is left out and a single disabled
        // entry takes the place of the list.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("无其他已加入的课程"));
        QVERIFY(!menu->actions()[0]->isEnabled());
    }

    // The explanation videos open from the configured media storage.
    void explanationVideosOpenFromTheMediaStorage()
    {
        App app;
        // Set before the page is opened, so it holds both while the page is built and when a link
        // is followed.
        mutableConfig().studyPages.mediaStorage = QStringLiteral("https://media.example.test/videos");
        app.service.on("GET", kClassroom, FakeReply::raw(200, classroomReply("75"), "application/json"));
        ClassroomScreen* page = app.open();
        QVERIFY(page && page->data());
        auto* explanation = page->findChild<QLabel*>(QStringLiteral("classroomExplanation"));
        QVERIFY(explanation);
        // The signal is emitted directly, which spares the test from finding the link's position
        // in the label. The link carries only a short key, and the page has to turn it into a file
        // name below the media storage.
        Q_EMIT explanation->linkActivated(QStringLiteral("shadowing"));
        Q_EMIT explanation->linkActivated(QStringLiteral("translation"));
        // The addresses are compared exactly and in the order of the clicks, including the percent
        // encoding and the two dots before mp4 in the first one.
        QCOMPARE(*app.platform.openedUrls,
                 (QList<QUrl>{QUrl(QStringLiteral("https://media.example.test/videos/%E5%BD%B1%E5%AD%90%E8%B7%9F%E8%AF%BB..mp4")),
                              QUrl(QStringLiteral("https://media.example.test/videos/%E7%BF%BB%E8%AF%91%E7%BB%83%E4%B9%A0.mp4"))}));
    }

    // Three ways for the change to fail, each with its own source for the text: the service's
    // message, the general text for a refusal without a message, and the page's own text when no
    // reply comes.
    void failedChangeShowsItsText_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused with a message") << FakeReply::json({{"message", "强度暂时无法修改"}}, 400)
                                                << QStringLiteral("强度暂时无法修改");
        QTest::newRow("refused without one") << FakeReply::json({{"code", "X"}}, 500) << QStringLiteral("请求失败");
        QTest::newRow("no reply") << FakeReply::closeWithoutReply() << QStringLiteral("无法获取教室数据，请重试。");
    }

    // Runs once for each row, with a fresh App. The classroom load succeeds each time and only the
    // POST gets the row's reply.
    void failedChangeShowsItsText()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        App app;
        app.service.on("GET", kClassroom, FakeReply::raw(200, classroomReply("60"), "application/json"));
        app.service.on("POST", QStringLiteral("/api/v1/classroom/intensity"), reply);
        ClassroomScreen* page = app.open();
        QVERIFY(page);
        // 60 is kept as it came, whereas the selector in the first test shows 100 for a 75 it does
        // not offer.
        QCOMPARE(page->intensity(), 60);
        auto* submit = page->findChild<QPushButton*>(QStringLiteral("classroomSubmitIntensity"));
        submit->click();
        // The click sets the loading state at once, so this wait cannot pass before the failed
        // change has been dealt with.
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(SnackBar::current(page)->text(), text);
        // The page keeps its data, asks for nothing more, and the controls work again.
        QVERIFY(page->data());
        // Still the one load made by open(): a refused change must not trigger the reload that
        // follows an accepted one.
        QCOMPARE(app.service.count("GET", kClassroom), 1);
        QVERIFY(submit->isEnabled());
    }

    // The same kind of failure is shown in two ways, depending on whether the page has data.
    // Without data a failure text and a retry button are offered, with data the old content stays
    // and an error line is filled.
    void firstLoadFailureOffersARetry()
    {
        App app;
        app.service.on("GET", kClassroom, FakeReply::json({{"message", "教室维护中"}}, 503));
        ClassroomScreen* page = app.open();
        QVERIFY(page && !page->data());
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("classroomFailure"))->text(), QStringLiteral("教室维护中"));
        // Registering the same method and path again replaces the earlier reply, so the retry
        // succeeds where the first load failed.
        app.service.on("GET", kClassroom, FakeReply::raw(200, classroomReply("50"), "application/json"));
        page->findChild<QPushButton*>(QStringLiteral("classroomRetry"))->click();
        QTRY_VERIFY(page->data());
        QCOMPARE(page->intensity(), 50);

        // A later failure keeps the data and shows its text above it.
        app.service.on("GET", kClassroom, FakeReply::json({{"message", "稍后再试"}}, 500));
        page->findChild<QPushButton*>(QStringLiteral("classroomRefresh"))->click();
        // The error label is used without a null check on each try, so it has to exist while data
        // is shown and be empty as long as nothing failed.
        QTRY_VERIFY(!page->findChild<QLabel*>(QStringLiteral("classroomError"))->text().isEmpty());
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("classroomError"))->text(), QStringLiteral("稍后再试"));
        QVERIFY(page->data());
    }

    void newStudentShowsTheIdealProgressOnly()
    {
        App app;
        // This reply has no percentage, remaining or week. It does have a history entry, so the
        // single chart expected below proves that the history is not drawn for a new student.
        app.service.on("GET", kClassroom,
                       FakeReply::json({{"data", {{"intensity", 100}, {"newStudent", true},
                                                  {"course", {{"_id", "c"}, {"name", "法语"}, {"highestLevel", "B2"}}},
                                                  {"courses", Json::array()}, {"ranking", Json::array()},
                                                  {"history", {{{"date", "x"}, {"oldCards", 1}, {"newCards", 1}}}},
                                                  {"ideal", {{{"date", "1"}, {"value", 10}}, {{"date", "2"}, {"value", 30}}}}}}}));
        ClassroomScreen* page = app.open();
        QVERIFY(page && page->data());
        // The missing percentage reads as 0%, and the course's highest level, B2, becomes the
        // upper end of the range.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("classroomNewHeading"))->text(),
                 QStringLiteral("您已完成0%的法语(零基础-B2)学习"));
        const auto charts = page->findChildren<ClassroomChart*>();
        QCOMPARE(charts.size(), 1);
        QCOMPARE(charts[0]->chart().title, QStringLiteral("理想学习进度%"));
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("classroomPlacementTest")));
    }
};

QTEST_MAIN(ClassroomScreenTest)
#include "tst_classroom_screen.moc"
