// The home page, today's statistics and the study-entry dialog, on the real router and session
// against the fake service.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/providers/home_providers.h"
#include "features/home/screens/home_screen.h"
#include "features/home/screens/study_entry_dialog.h"
#include "features/statistics/screens/statistics_screen.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// Lets a FakeReply be a column of a test table. Qt requires this declaration outside any
// namespace, hence its place above the using lines.
Q_DECLARE_METATYPE(qv::test::FakeReply)

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kHome = QStringLiteral("/api/v1/home");
const QString kEntry = QStringLiteral("/api/v1/study/entry");
const QString kGoal = QStringLiteral("/api/v1/study/sentence-dictation-daily-goal");
const QString kLoadReviews = QStringLiteral("/api/v1/study/load-today-review-cards");
const QString kMediaAhead = QStringLiteral("/api/v1/article/media-review-load-ahead");
const QString kSaveNewCard = QStringLiteral("/api/v1/study/save-new-card");

// The subscription is both active and frozen here, so the membership line has to choose between
// the two. A null `today` gives a day without any figures.
Json homeData(const char* course, Json today)
{
    Json data = Json::object();
    data["currentCourse"] = {{"name", course}};
    data["subscription"] = {{"active", true}, {"frozen", true}, {"expiresAt", "2025-03-06T16:30:00Z"}};
    data["studyDate"] = "2025-03-07";
    data["today"] = std::move(today);
    return data;
}

// Wraps the data in the reply's outer object. `success` has to be a boolean; the text "true" is
// one of the failing cases below.
FakeReply homeReply(Json data)
{
    return FakeReply::json({{"success", true}, {"data", std::move(data)}});
}

// A missing label yields a text that names it, so the comparison fails with a readable message
// instead of crashing on a null pointer.
QString textOf(QWidget* root, const QString& name)
{
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// The app's pages on a router, the shared client at the fake service, a signed-in user.
struct App {
    // Members are destroyed in reverse order, so the router goes first, then the container, and
    // the fake service outlives both. Keep this order when adding members.
    MemoryPlatform platform;
    FakeService service;
    ProviderContainer container;
    std::unique_ptr<Router> router;

    // The configuration is written before the client is reset and the router built, so whatever
    // these read from it is already the test's. The replies registered here are the ones the tests
    // share; each test adds its own for the home data.
    App()
    {
        // The configuration is shared by the whole process, so values left by an earlier test are
        // cleared before new ones are set.
        resetConfig();
        mutableConfig().baseUrl = service.baseUrl();
        // The teachers' portraits come from this service too (it has none).
        mutableConfig().teachers.pictures = service.url(QStringLiteral("/portraits")).toString();
        // Short delays let a failing request run through all its retries in a fraction of a
        // second. With longer ones the failure view would miss the 5 s limit in the retry test.
        mutableConfig().pageData.firstRetryDelay = 5ms;
        mutableConfig().pageData.maxRetryDelay = 20ms;
        mutableConfig().saveQueue.backoff = {20ms};
        mutableConfig().saveQueue.flushWait = 3s;
        ApiClient::resetForTests();
        // This hands out a plain pointer to a member of this object, so the destructor has to take
        // it back before the container is gone.
        ProviderContainer::setAppContainer(&container);
        // The display name in this reply is what the dashboard's greeting shows, and its token is
        // the one the session test puts back at its end.
        service.on("POST", QStringLiteral("/api/v1/auth/login"),
                   FakeReply::json({{"token", "tok-1"},
                                    {"expiresAt", "2030-01-01T00:00:00.000Z"},
                                    {"user", User(QStringLiteral("u1"), QStringLiteral("lin@example.com"),
                                                  QStringLiteral("小林"))
                                                 .toJson()}}));
        service.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeReply::json({{"success", true}}));
        service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                   FakeReply::json({{"status", "success"}, {"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                                    {"hideAnswerFeedBack", false}, {"isInChina", true}}));
        // The result is dropped; the read is made for its effect, before the router and its pages
        // exist. Tests read the same provider again when they need the queue.
        container.read(studyQueueProvider);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(1100, 900);
        // The view has to be shown for real: a widget counts as visible only when its ancestors
        // are shown, and home() and many checks below rely on isVisible().
        router->view()->show();
    }
    // The pages go first, while the container, client and session they may use still exist. The
    // shared state is cleared after that, because the next test in this process builds its own App
    // on it.
    ~App()
    {
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        ApiClient::resetForTests();
        // Without clearing the token and the user, the next App would start with this test's
        // session still active.
        setActiveAuthToken(QString());
        setActiveUserId(QString());
        resetConfig();
    }

    // Logs in through the real provider and returns once the home page is visible. Register the
    // reply for kHome beforehand, since the page asks for its data without any further action.
    void signIn()
    {
        resultOf(container.read(authProvider)->login(QStringLiteral("lin@example.com"), QStringLiteral("pw"), false,
                                                     false));
        QTRY_VERIFY(home());
    }

    // Returns the page only while it is visible, and null otherwise. A page kept in the widget
    // tree behind another one therefore does not count as being at home.
    HomeScreen* home() const
    {
        auto* page = router->view()->findChild<HomeScreen*>();
        return page && page->isVisible() ? page : nullptr;
    }
    // Finds the dialog whether it is visible or not, so a null result means that it has been
    // destroyed or was not created. Tests that need it on screen check isVisible() as well.
    StudyEntryDialog* dialog() const { return router->view()->findChild<StudyEntryDialog*>(); }
};

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dashboardShowsTheDay()
    {
        App app;
        // The figures expected below follow from these: 12 + 30 = 42 cards, 42 / 20 is above 1 and
        // fills the bar, and 90 s round up to 2 minutes.
        app.service.on("GET", kHome,
                       homeReply(homeData("德语", {{"newCards", 12},
                                                   {"reviewCards", 30},
                                                   {"learningSeconds", 90},
                                                   {"recommendedCards", {{"min", 20}, {"max", 40}}}})));
        app.signIn();
        HomeScreen* home = app.home();
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("homeDashboard")));
        QCOMPARE(textOf(home, QStringLiteral("homeGreeting")), QStringLiteral("欢迎回来，小林"));
        QCOMPARE(textOf(home, QStringLiteral("homeCourse")), QStringLiteral("当前课程：德语"));
        QCOMPARE(textOf(home, QStringLiteral("homeTotal")), QStringLiteral("已学习 42 张卡片"));
        QCOMPARE(textOf(home, QStringLiteral("homeRecommended")), QStringLiteral("每日推荐 20–40 张卡片"));
        // The bar counts in permille, so 1000 is full even though the total exceeds the minimum of
        // 20.
        QCOMPARE(home->findChild<QProgressBar*>(QStringLiteral("homeProgress"))->value(), 1000);
        QCOMPARE(textOf(home, QStringLiteral("homeNewCardsValue")), QStringLiteral("12"));
        QCOMPARE(textOf(home, QStringLiteral("homeMinutesValue")), QStringLiteral("2 分钟"));
        QCOMPARE(textOf(home, QStringLiteral("homeStudyDate")), QStringLiteral("2025-03-07 · 北京时间"));
        // The reply says active and frozen at once; frozen takes precedence in the text.
        QCOMPARE(textOf(home, QStringLiteral("homeMembership")), QStringLiteral("会员状态：已冻结"));
        QCOMPARE(textOf(home, QStringLiteral("homeExpiry")), QStringLiteral("有效期至：2025年3月7日"));
        // The reload hint exists all the time and is merely hidden, so its visibility is checked,
        // not its presence.
        QVERIFY(!home->findChild<QWidget*>(QStringLiteral("homeReloading"))->isVisible());

        // "今日数据" pushes the statistics onto the home branch; its back button returns.
        home->findChild<QPushButton*>(QStringLiteral("homeStatistics"))->click();
        // The location is compared without waiting, so the push has to take effect within the
        // click itself. The page's contents may come later and are waited for.
        QCOMPARE(app.router->location(), routes::statistics);
        auto* statistics = app.router->view()->findChild<StatisticsScreen*>();
        QTRY_VERIFY(statistics->findChild<QWidget*>(QStringLiteral("statisticsDetails")));
        QCOMPARE(textOf(statistics, QStringLiteral("statisticsNewValue")), QStringLiteral("12 张"));
        QCOMPARE(textOf(statistics, QStringLiteral("statisticsReviewValue")), QStringLiteral("30 张"));
        QCOMPARE(textOf(statistics, QStringLiteral("statisticsTotalValue")), QStringLiteral("42 张"));
        // The hint for an empty day must not have been created at all, which is a stricter check
        // than being hidden.
        QVERIFY(!statistics->findChild<QLabel*>(QStringLiteral("statisticsEmpty")));
        statistics->findChild<QPushButton*>(QStringLiteral("statisticsBack"))->click();
        QCOMPARE(app.router->location(), routes::home);
    }

    void statisticsWithoutTodayAndWithNothingBelow()
    {
        App app;
        app.service.on("GET", kHome, homeReply(homeData("英语", nullptr)));
        app.signIn();
        // Goes to the statistics by their address and not through the dashboard's button, so the
        // page has to come up without a press on the home page.
        app.router->go(routes::statistics);
        auto* statistics = app.router->view()->findChild<StatisticsScreen*>();
        QTRY_VERIFY(statistics->findChild<QWidget*>(QStringLiteral("statisticsDetails")));
        // A day without data shows dashes. Zeros would claim that nothing was studied, which the
        // reply does not say.
        for (const char* row : {"statisticsNewValue", "statisticsReviewValue", "statisticsTotalValue"})
            QCOMPARE(textOf(statistics, QLatin1String(row)), QStringLiteral("—"));
        QCOMPARE(textOf(statistics, QStringLiteral("statisticsMinutes")), QStringLiteral("—"));
        QVERIFY(statistics->findChild<QLabel*>(QStringLiteral("statisticsEmpty")));
        // With no total and no minimum there is no ratio, and the bar is left out instead of
        // standing at zero.
        QVERIFY(!statistics->findChild<QProgressBar*>(QStringLiteral("statisticsProgress")));
    }

    void programErrorsAreNotRetriedRequestsAre_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("retried");
        // The data is valid here; only the type of `success` is wrong. Asking again would bring
        // the same reply, so one request is enough.
        QTest::newRow("success as text") << FakeReply::json({{"success", "true"}, {"data", homeData("德语", nullptr)}})
                                         << false;
        QTest::newRow("malformed data") << FakeReply::json({{"success", true}, {"data", {{"studyDate", 1}}}}) << false;
        // A server error may pass, so this is the one row in which the request is repeated.
        QTest::newRow("server error") << FakeReply::error(500, QStringLiteral("busy")) << true;
    }
    // The user sees the same failure text in every row; what differs is how many requests were
    // made before it.
    void programErrorsAreNotRetriedRequestsAre()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, retried);
        App app;
        app.service.on("GET", kHome, reply);
        app.signIn();
        HomeScreen* home = app.home();
        // The failure view appears only after the last retry, hence the longer limit. It also
        // means that the count below is final.
        QTRY_VERIFY_WITH_TIMEOUT(home->findChild<QWidget*>(QStringLiteral("homeFailure")), 5000);
        QCOMPARE(textOf(home, QStringLiteral("homeFailureText")), QStringLiteral("无法获取学习数据，请稍后重试。"));
        // The first request plus the configured retries. With maxRetries at 3, for example, the
        // service would see 4 requests.
        const int expected = retried ? 1 + config().pageData.maxRetries : 1;
        QCOMPARE(app.service.count("GET", kHome), expected);

        // "重新加载" asks once more.
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        home->findChild<QPushButton*>(QStringLiteral("homeReload"))->click();
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("homeDashboard")));
        // A null `today` still gives a dashboard, with a sentence in place of the total.
        QCOMPARE(textOf(home, QStringLiteral("homeTotal")), QStringLiteral("暂无学习数据"));
    }

    void refreshKeepsTheEarlierFigures()
    {
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", {{"newCards", 1}, {"reviewCards", 1}})));
        app.signIn();
        HomeScreen* home = app.home();
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("homeDashboard")));
        // The handler stores the responder and does not answer, which keeps the request open until
        // the test calls reply(). That makes the state in between observable without depending on
        // timing.
        FakeResponder held;
        app.service.onDeferred("GET", kHome, [&](const FakeRequest&, FakeResponder r) { held = r; });
        auto* refresh = home->findChild<QPushButton*>(QStringLiteral("homeRefresh"));
        refresh->click();
        QTRY_VERIFY(held.isPending());
        // The button is disabled while its request runs, so a second press cannot start another
        // one.
        QVERIFY(!refresh->isEnabled());
        QVERIFY(home->findChild<QWidget*>(QStringLiteral("homeReloading"))->isVisible());
        // The total of 1 + 1 from the first reply stays in place during the reload; the page does
        // not fall back to an empty or loading view.
        QCOMPARE(textOf(home, QStringLiteral("homeTotal")), QStringLiteral("已学习 2 张卡片"));
        held.reply(homeReply(homeData("德语", {{"newCards", 5}, {"reviewCards", 5}})));
        // The new figures, 5 + 5, replace the old ones only once the reply has arrived.
        QTRY_COMPARE(textOf(home, QStringLiteral("homeTotal")), QStringLiteral("已学习 10 张卡片"));
        QTRY_VERIFY(refresh->isEnabled());
        QVERIFY(!home->findChild<QWidget*>(QStringLiteral("homeReloading"))->isVisible());
    }

    void signOutDisablesBothButtons()
    {
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        app.signIn();
        HomeScreen* home = app.home();
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("homeDashboard")));
        FakeResponder held;
        // The logout is held open, because the buttons are disabled just for the time until the
        // service answers.
        app.service.onDeferred("POST", QStringLiteral("/api/v1/auth/logout"),
                               [&](const FakeRequest&, FakeResponder r) { held = r; });
        auto* logout = home->findChild<QPushButton*>(QStringLiteral("homeLogout"));
        auto* refresh = home->findChild<QPushButton*>(QStringLiteral("homeRefresh"));
        logout->click();
        QTRY_VERIFY(held.isPending());
        QVERIFY(!logout->isEnabled());
        // Refreshing is blocked as well, since a home request started now would overlap the end of
        // the session.
        QVERIFY(!refresh->isEnabled());
        held.reply(FakeReply::json({{"success", true}}));
        // The page is left after the service has answered, not on the press.
        QTRY_COMPARE(app.router->location(), routes::login);
    }

    void entryWaitsForTheQueueBeforeItsRequests()
    {
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        app.service.on("GET", kEntry,
                       FakeReply::json({{"status", "success"},
                                        {"numberOfSentenceDictationTasks", 3},
                                        {"dailyDictationTarget", 40}}));
        app.signIn();
        // A card result still waits for the service.
        FakeResponder held;
        app.service.onDeferred("POST", kSaveNewCard, [&](const FakeRequest&, FakeResponder r) { held = r; });
        auto lifecycle = app.container.read(studyQueueProvider);
        // The queue is used only after ready() has finished.
        resultOf(lifecycle->ready());
        // This returns once the result is in the queue, not once the service has confirmed it: the
        // POST it causes is still unanswered on the next line.
        resultOf(lifecycle->queue()->enqueue(QStringLiteral("65a1b2c3d4e5f60718200001"),
                                             QStringLiteral("65a1b2c3d4e5f60718293a4c"),
                                             QStringLiteral("65a1b2c3d4e5f60718293a4b")));
        QTRY_VERIFY(held.isPending());

        HomeScreen* home = app.home();
        QTRY_VERIFY(home->findChild<QWidget*>(QStringLiteral("homeDashboard")));
        home->findChild<QPushButton*>(QStringLiteral("homeStartStudy"))->click();
        QTRY_VERIFY(app.dialog() && app.dialog()->isVisible());
        StudyEntryDialog* dialog = app.dialog();
        // The dialog is already on screen while it waits for the queue, and shows that it is busy.
        QVERIFY(dialog->busy());
        // Gives a request sent too early the time to arrive. The pause stays far below the 3 s set
        // for flushWait, so the wait for the queue cannot have run out yet.
        QTest::qWait(100);
        QCOMPARE(app.service.count("GET", kEntry), 0);

        // Confirming the card empties the queue, and this alone lets the dialog go on to its
        // single entry request.
        held.reply(FakeReply::json({{"status", "success"}, {"alreadySaved", false}}));
        QTRY_VERIFY(!dialog->busy());
        QCOMPARE(app.service.count("GET", kEntry), 1);
        QCOMPARE(textOf(dialog, QStringLiteral("studyEntryFigures")), QStringLiteral("今天已完成 3 / 40 句"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("studyEntryGoal"))->text(), QStringLiteral("40"));

        // "开始学习" opens the study page.
        dialog->findChild<QPushButton*>(QStringLiteral("studyEntryStudy"))->click();
        QTRY_COMPARE(app.router->location(), routes::study);
    }

    // The study entry and the teachers' dialog close on a press beside them.
    void aPressBesideClosesTheDialog_data()
    {
        // The first column is the object name of the button to press, the second the dialog's
        // class name without its namespace.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("study entry") << QStringLiteral("homeStartStudy") << QStringLiteral("StudyEntryDialog");
        QTest::newRow("teachers") << QStringLiteral("homeTeachers") << QStringLiteral("GermanTeacherDialog");
    }
    void aPressBesideClosesTheDialog()
    {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        app.signIn();
        HomeScreen* home = app.home();
        QTRY_VERIFY(home->findChild<QPushButton*>(entry));
        home->findChild<QPushButton*>(entry)->click();
        // Looks the dialog up by its class name, so that one test body serves both types. The
        // meta-object's name includes the namespace, which is why "qv::" is put in front.
        const auto shown = [&]() -> QDialog* {
            for (auto* d : app.router->view()->findChildren<QDialog*>())
                if (d->isVisible() && QLatin1String(d->metaObject()->className()) == QStringLiteral("qv::") + dialog)
                    return d;
            return nullptr;
        };
        QTRY_VERIFY(shown());
        // The pointer turns null if the dialog is destroyed. The check after the press can
        // therefore accept a hidden dialog as well as a deleted one without touching freed memory.
        QPointer<QDialog> open = shown();
        // The search starts at the window, because the barrier need not be a child of the router's
        // view.
        QWidget* barrier = app.router->view()->window()->findChild<QWidget*>(QStringLiteral("dialogBarrier"));
        QVERIFY(barrier && barrier->isVisible());
        // The event goes straight to the barrier, at a point near its top left corner.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!open || !open->isVisible());
        // The barrier has to go along with the dialog; left behind, it would still cover the page
        // and catch its presses.
        QTRY_VERIFY(!app.router->view()->window()->findChild<QWidget*>(QStringLiteral("dialogBarrier")));
        QVERIFY(app.home()); // nothing opened
    }

    // The rows stand on both sides of each limit: 19 and 20 at the lower end, 2^53 - 1 and 2^53 at
    // the upper. Up to 2^53 - 1 a double holds every whole number exactly, so the goal survives
    // JSON readers that use doubles.
    void dailyGoal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("sent"); // 0: refused locally
        QTest::newRow("19 refused") << QStringLiteral("19") << qint64(0);
        QTest::newRow("20 sent") << QStringLiteral("20") << qint64(20);
        // Blanks around the number are dropped, while other characters inside it or a fraction
        // make the whole entry invalid.
        QTest::newRow("blanks around") << QStringLiteral("  25 ") << qint64(25);
        QTest::newRow("not a number") << QStringLiteral("2x5") << qint64(0);
        QTest::newRow("fraction") << QStringLiteral("25.5") << qint64(0);
        QTest::newRow("largest") << QStringLiteral("9007199254740991") << qint64(9007199254740991LL);
        QTest::newRow("above the largest") << QStringLiteral("9007199254740992") << qint64(0);
    }
    void dailyGoal()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, sent);
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        // The entry handler captures this by reference and reads it at each request, so the
        // dialog's second read sees the value changed by the POST.
        int target = 30;
        app.service.on("GET", kEntry, [&](const FakeRequest&) {
            return FakeReply::json(
                {{"status", "success"}, {"numberOfSentenceDictationTasks", 0}, {"dailyDictationTarget", target}});
        });
        app.service.on("POST", kGoal, [&](const FakeRequest& request) {
            // 77 differs from the first target and from every value typed in the table, so seeing
            // it in the field proves that the figures were read again and not copied from the
            // input.
            target = 77; // the service keeps its own figure
            Q_UNUSED(request);
            return FakeReply::json({{"status", "success"}});
        });
        app.signIn();
        // The task is not awaited, because the test has to operate the dialog while it is open.
        fireAndForget(showStudyEntry(app.home(), app.container.read(studyQueueProvider)));
        // Typing has to wait for the first load: its figures fill the same field and would
        // overwrite the text.
        QTRY_VERIFY(app.dialog() && !app.dialog()->busy());
        StudyEntryDialog* dialog = app.dialog();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("studyEntryGoal"));
        // QLineEdit::setText() does not apply a validator, so the text reaches the save button's
        // own check unchanged.
        field->setText(typed);
        dialog->findChild<QPushButton*>(QStringLiteral("studyEntrySaveGoal"))->click();
        if (sent == 0) {
            QCOMPARE(textOf(dialog, QStringLiteral("studyEntryMessage")), QStringLiteral("请输入不小于20的有效整数。"));
            // The refusal appears at once. The short pause then gives a request sent by mistake
            // the time to arrive before they are counted.
            QTest::qWait(50);
            QCOMPARE(app.service.count("POST", kGoal), 0);
            return;
        }
        QTRY_COMPARE(textOf(dialog, QStringLiteral("studyEntryMessage")), QStringLiteral("已保存上限。"));
        const QList<FakeRequest> requests = app.service.requests("POST", kGoal);
        QCOMPARE(requests.size(), 1);
        // Read as a 64-bit integer, so that the largest goal is compared digit for digit.
        QCOMPARE(parseJson(requests.first().body).at("dailyGoal").get<qint64>(), sent);
        // The figures are read again: the field shows what the service now reports.
        QCOMPARE(app.service.count("GET", kEntry), 2);
        QCOMPARE(field->text(), QStringLiteral("77"));
    }

    void bringForwardAndFailures()
    {
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        // The request itself gets an answer; the failure is in the body's `status`, and the dialog
        // has to treat it as a failed load.
        app.service.on("GET", kEntry, FakeReply::json({{"status", "error"}}));
        app.service.on("POST", kLoadReviews, FakeReply::json({{"status", "success"}, {"count", 12}}));
        app.service.on("POST", kMediaAhead, FakeReply::error(500, QStringLiteral("busy")));
        app.signIn();
        fireAndForget(showStudyEntry(app.home(), app.container.read(studyQueueProvider)));
        QTRY_VERIFY(app.dialog() && !app.dialog()->busy());
        StudyEntryDialog* dialog = app.dialog();
        QCOMPARE(textOf(dialog, QStringLiteral("studyEntryMessage")), QStringLiteral("学习数据加载失败，请重试。"));
        // Unknown figures are dashes, not zeros, after a failed load just as before a first one.
        QCOMPARE(textOf(dialog, QStringLiteral("studyEntryFigures")), QStringLiteral("今天已完成 — / — 句"));
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("studyEntryReload"))->isVisible());
        // After a failed load "开始学习" is still there.
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("studyEntryStudy"))->isEnabled());

        dialog->findChild<QPushButton*>(QStringLiteral("studyEntryLoadReviews"))->click();
        QTRY_COMPARE(textOf(dialog, QStringLiteral("studyEntryMessage")), QStringLiteral("已提前加载 12 张今日到期卡片。"));
        QVERIFY(dialog->isVisible());
        // The request carries an empty JSON object, not an empty body, which would not parse.
        QCOMPARE(parseJson(app.service.requests("POST", kLoadReviews).first().body), Json::object());

        dialog->findChild<QPushButton*>(QStringLiteral("studyEntryMedia"))->click();
        QTRY_COMPARE(textOf(dialog, QStringLiteral("studyEntryMessage")), QStringLiteral("提前加载视听练习失败，请重试。"));
        // A failed load-ahead leaves the dialog open with its message, so the user can try again
        // from the same place.
        QVERIFY(dialog->isVisible());

        // A successful load-ahead closes the dialog with the media review; with nothing due its
        // button goes on to study.
        app.service.on("POST", kMediaAhead, FakeReply::json({{"status", "success"}}));
        app.service.on("GET", QStringLiteral("/api/v1/article/media-reviews"),
                       FakeReply::json({{"status", "success"}, {"due", Json::array()}, {"completed", Json::array()}}));
        dialog->findChild<QPushButton*>(QStringLiteral("studyEntryMedia"))->click();
        // Here the dialog has to be destroyed, not just hidden, since dialog() also finds hidden
        // ones.
        QTRY_VERIFY(!app.dialog());
        QPushButton* next = nullptr;
        // The button belongs to a view that appears later, so the search is repeated inside the
        // waiting check. The assignment keeps the last result for the press below.
        QTRY_VERIFY((next = app.router->view()->findChild<QPushButton*>(QStringLiteral("mediaReviewNext")))
                    && next->isVisible());
        next->click();
        QTRY_COMPARE(app.router->location(), routes::study);
    }

    void aChangeOfSessionLeavesTheDialogAlone()
    {
        App app;
        app.service.on("GET", kHome, homeReply(homeData("德语", nullptr)));
        FakeResponder held;
        app.service.onDeferred("GET", kEntry, [&](const FakeRequest&, FakeResponder r) { held = r; });
        app.signIn();
        // The dialog is created without a parent and owned by the test, so no page can close or
        // delete it when the session changes. It is declared after `app` and thus destroyed before
        // the container it took its queue from.
        auto dialog = std::make_unique<StudyEntryDialog>(app.container.read(studyQueueProvider));
        dialog->show();
        QTRY_VERIFY(held.isPending());
        // Another session takes over while the entry request runs.
        setActiveAuthToken(QStringLiteral("tok-2"));
        // A valid reply, whose 3 and 40 would show up in the figures if the dialog still accepted
        // it.
        held.reply(FakeReply::json(
            {{"status", "success"}, {"numberOfSentenceDictationTasks", 3}, {"dailyDictationTarget", 40}}));
        QTest::qWait(100);
        // The late reply is dropped completely: no figures, no message, and the dialog stays busy.
        // Anything else would show one session's data in another.
        QVERIFY(dialog->busy());
        QCOMPARE(textOf(dialog.get(), QStringLiteral("studyEntryFigures")), QStringLiteral("今天已完成 — / — 句"));
        QVERIFY(textOf(dialog.get(), QStringLiteral("studyEntryMessage")).isEmpty());
        // Puts the signed-in session's token back before the dialog and the App are torn down.
        setActiveAuthToken(QStringLiteral("tok-1"));
    }
};

// These tests create real widgets, which need a QApplication.
QTEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
