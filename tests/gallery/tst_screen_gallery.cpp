// Renders every page of the app that exists so far, offscreen against the fake service, into
// PNG files under the build tree (<build>/gallery/*.png) for a reviewer to look at. The pages are
// drawn as the router shows them (without the window's zoom bar and reachability strip).
//
// A new page joins with one more test function: bring the app to it the way a user would (sign in,
// go to its location, push it), answer its requests in App's routes, then capture() it under the
// next number.
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routes.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/auth/providers/auth_provider.h"
#include "features/auth/screens/login_screen.h"
#include "features/auth/screens/registration_screen.h"
#include "features/home/screens/study_entry_dialog.h"
#include "shared/widgets/app_shell.h"
#include "support/gallery_support.h"
#include "support/fake_service.h"
#include "support/label_fit.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/shown_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QSize kPageSize(1200, 800);
const QString kEmail = QStringLiteral("lin@example.com");
const QString kPassword = QStringLiteral("gallery-password");

Json userJson()
{
    return {{"id", "6650a1c2e4b0f3a9d1c2e301"}, {"email", toStd(kEmail)}, {"nickName", "小林同学"},
            {"firstName", "小林"}, {"lastName", "王"}};
}


// Tells a drawn page from a blank one by looking for a pixel that differs from the top left one,
// stopping at the first. The image must not be empty, because pixel(0, 0) is read unconditionally;
// capture() compares the size before calling this.
bool hasSeveralColours(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// One app as the user meets it: the memory platform, the fake service behind the shared client,
// the real session notifier and the router with the real pages.
struct App {
    // The order matters on destruction, which runs from the bottom up: the container is destroyed
    // before the service and platform.
    MemoryPlatform platform;
    FakeService service;
    ProviderContainer container;
    std::unique_ptr<Router> router;

    App()
    {
        // Answers by password, so one App can show both outcomes: the gallery password signs in,
        // while a wrong or missing one gets a 401 with the text that the refused page displays.
        service.on("POST", QStringLiteral("/api/v1/auth/login"), [](const FakeRequest& r) {
            const Json body = r.json();
            if (body.value("password", std::string()) != toStd(kPassword))
                return FakeReply::error(401, QStringLiteral("邮箱或密码错误，请重试。"));
            return FakeReply::json({{"token", "gallery-token"}, {"expiresAt", "2030-01-01T00:00:00.000Z"}, {"user", userJson()}});
        });
        service.on("GET", QStringLiteral("/api/v1/auth/me"), FakeReply::json({{"success", true}, {"user", userJson()}}));
        service.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeReply::json({{"success", true}}));
        Json home = Json::object();
        home["currentCourse"] = {{"name", "德语"}};
        home["subscription"] = {{"active", true}, {"frozen", false}, {"expiresAt", "2027-03-06T16:30:00Z"}};
        home["studyDate"] = "2026-12-26";
        home["today"] = {{"newCards", 18}, {"reviewCards", 42}, {"learningSeconds", 1930},
                         {"recommendedCards", {{"min", 80}, {"max", 120}}}};
        service.on("GET", QStringLiteral("/api/v1/home"), FakeReply::json({{"success", true}, {"data", home}}));
        service.on("GET", QStringLiteral("/api/v1/study/entry"),
                   FakeReply::json({{"status", "success"}, {"numberOfSentenceDictationTasks", 12},
                                    {"dailyDictationTarget", 40}}));
        service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"),
                   FakeReply::json({{"status", "success"}, {"showKeyboard", true}, {"showKeyboardAtTheEnd", false},
                                    {"hideAnswerFeedBack", false}, {"isInChina", true}}));
        // The config must hold the new address before the client is reset, and both must be done
        // before the router builds pages that can send requests.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        ProviderContainer::setAppContainer(&container);

        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(kPageSize);
        router->view()->show();
    }

    ~App()
    {
        // The pages go first, while the app container is still registered. The rest clears global
        // state, as a token or user id left behind would carry this session into the next test's
        // App.
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        setActiveUserId(QString());
    }

    AuthNotifier& auth() { return *container.read(authProvider); }

    bool waitForLocation(const QString& location)
    {
        // Handles events while it polls, for up to 10 seconds, and returns false on timeout. It
        // leaves the assertion to the caller, so a failure is reported at the caller's line.
        return QTest::qWaitFor([&] { return router->location() == location; }, 10000);
    }

    void signIn()
    {
        QVERIFY(runTask(auth().initialize()).finished); // no stored token: the sign-in page
        QVERIFY(waitForLocation(routes::login));
        // A finished task only means that the login ended, since a refused one finishes too.
        // Arriving at the home location is what proves the sign-in worked.
        QVERIFY(runTask(auth().login(kEmail, kPassword, false, false)).finished);
        QVERIFY(waitForLocation(routes::home));
    }

    template <class T> T* shown() const { return shownIn<T>(router->view()); }
};

} // namespace

class ScreenGalleryTest : public QObject {
    Q_OBJECT

    QDir m_gallery;
    // Only its emptiness is read: cleanupTestCase() prints the gallery folder if at least one path
    // was recorded.
    QStringList m_written;

    // Lets the page settle (layouts, the first frames of its own timers), then writes it.
    void capture(App& app, const QString& name)
    {
        QTest::qWait(150);
        QWidget* view = app.router->view();
        const QImage image = galleryShot(view);
        // Each capture has to be of the full page size, so a test that resizes the view must
        // restore it before calling capture(). This check also guards the pixel reads in the next
        // one.
        QCOMPARE(image.size(), kPageSize);
        QVERIFY2(hasSeveralColours(image), qPrintable(name + QStringLiteral(" is blank")));
        const QString path = m_gallery.filePath(name + QStringLiteral(".png"));
        QVERIFY2(image.save(path), qPrintable(QStringLiteral("cannot write ") + path));
        QVERIFY(QFileInfo(path).size() > 0);
        m_written.append(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Applied once, before the first App is built, so that all pages are created under the
        // theme.
        AppTheme::apply(*qApp);
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
    }

    // Each App writes its own service address into the global config; this puts the defaults back
    // before the next test function.
    void init() { resetConfig(); }

    void cleanupTestCase()
    {
        if (!m_written.isEmpty())
            qInfo().noquote() << "screen gallery written to" << m_gallery.absolutePath();
    }

    void startupPage()
    {
        App app;
        app.router->go(routes::home); // the session is not decided yet
        // This test never calls initialize(), so the session stays undecided and the router holds
        // the request for home on the startup page.
        QVERIFY(app.waitForLocation(routes::startup));
        capture(app, QStringLiteral("01-startup"));
    }

    void signInPages()
    {
        App app;
        QVERIFY(runTask(app.auth().initialize()).finished);
        QVERIFY(app.waitForLocation(routes::login));
        capture(app, QStringLiteral("02-login"));

        // A refused sign-in shows the service's text on the page.
        auto* login = app.shown<LoginScreen>();
        QVERIFY(login);
        // The task finishes although the password is refused, so the two checks below look at the
        // resulting state: still signed out, and with a message to show.
        QVERIFY(runTask(app.auth().login(kEmail, QStringLiteral("wrong"), false, false)).finished);
        QVERIFY(app.auth().state().status() == AuthStatus::unauthenticated);
        QVERIFY(app.auth().state().message());
        capture(app, QStringLiteral("03-login-refused"));

        // The link is looked up on the page found before the refused attempt, so that page must
        // stay in place and not be rebuilt when the sign-in fails.
        auto* registerLink = login->findChild<QAbstractButton*>(QStringLiteral("registerLink"));
        QVERIFY(registerLink);
        registerLink->click();
        QVERIFY(QTest::qWaitFor([&] { return app.shown<RegistrationScreen>() != nullptr; }, 5000));
        capture(app, QStringLiteral("04-registration"));
    }

    void connectionErrorPage()
    {
        App app;
        // A stored session whose check gets no answer, and no offline identity to fall back on.
        app.platform.secure->entries.insert(QStringLiteral("quillavern_auth_token"), QStringLiteral("stored-token"));
        // App has already registered a normal reply for this path. This later one has to take its
        // place, and before initialize() sends the session check, or the stored token would be
        // accepted.
        app.service.on("GET", QStringLiteral("/api/v1/auth/me"), FakeReply::closeWithoutReply());
        QVERIFY(runTask(app.auth().initialize()).finished);
        QVERIFY(app.waitForLocation(routes::connectionError));
        capture(app, QStringLiteral("05-connection-error"));
    }

    void routeErrorPage()
    {
        App app;
        app.signIn();
        app.router->go(QStringLiteral("/no-such-page"));
        // A branch of -1 means that none of the shell's branches is showing, which is how the test
        // knows the unknown address has led to the error page.
        QVERIFY(QTest::qWaitFor([&] { return app.router->currentBranch() == -1; }, 5000));
        capture(app, QStringLiteral("06-route-error"));
    }

    void homeStatisticsAndStudyEntry()
    {
        App app;
        app.signIn();
        QVERIFY(QTest::qWaitFor([&] { return app.router->view()->findChild<QWidget*>(QStringLiteral("homeDashboard")); },
                                5000));
        // The narrow window: the column keeps its reading width.
        app.router->view()->resize(QSize(460, kPageSize.height()));
        // capture() insists on the full page size, so the narrow picture is waited for and saved
        // by hand, and the view is resized back before the next capture.
        QTest::qWait(150);
        const QString narrow = m_gallery.filePath(QStringLiteral("13-home-narrow.png"));
        QVERIFY(galleryShot(app.router->view()).save(narrow));
        app.router->view()->resize(kPageSize);
        app.router->go(routes::statistics);
        QVERIFY(QTest::qWaitFor([&] { return app.router->view()->findChild<QWidget*>(QStringLiteral("statisticsDetails")); },
                                5000));
        capture(app, QStringLiteral("14-statistics"));

        // findChild() also finds hidden widgets, so the home button can be fetched while the
        // statistics are in front. It is clicked only once it is visible, after the return to
        // home.
        auto* start = app.router->view()->findChild<QPushButton*>(QStringLiteral("homeStartStudy"));
        app.router->go(routes::home);
        QVERIFY(QTest::qWaitFor([&] { return start->isVisible(); }, 5000));
        start->click();
        StudyEntryDialog* dialog = nullptr;
        // The lambda stores the dialog it finds in the outer variable, so the pointer can be used
        // after the wait. Waiting until the dialog is no longer busy keeps its loading state out
        // of the picture.
        QVERIFY(QTest::qWaitFor([&] {
            dialog = app.router->view()->findChild<StudyEntryDialog*>();
            return dialog && !dialog->busy();
        }, 10000));
        QTest::qWait(150);
        const QString path = m_gallery.filePath(QStringLiteral("15-study-entry.png"));
        // The dialog has its own size, which capture() would reject, so it is written directly and
        // its path recorded by hand.
        QVERIFY(galleryShot(dialog).save(path));
        m_written.append(path);
        // Closes the dialog while the App is still alive, before the destructor takes down the
        // view that it belongs to.
        dialog->reject();
    }

    void shellBranches()
    {
        App app;
        app.signIn();
        QVERIFY(app.router->shell());
        const QStringList names{QStringLiteral("home"),    QStringLiteral("dictionary"), QStringLiteral("library"),
                                QStringLiteral("reports"), QStringLiteral("listening"),  QStringLiteral("profile")};
        // The names are listed in branch order and read by index, so a branch added to or removed
        // from the shell fails here first, before names.at() could run past the end or label a
        // page wrongly.
        QCOMPARE(names.size(), AppShell::branchCount);
        for (int branch = 0; branch < AppShell::branchCount; ++branch) {
            app.router->goBranch(branch);
            // The switch is awaited, so a picture cannot show the previous branch under the new
            // branch's name.
            QVERIFY(QTest::qWaitFor([&] { return app.router->currentBranch() == branch; }, 5000));
            // The number is padded to two digits with zeros: branch 0 gives 07-shell-home and
            // branch 5 gives 12-shell-profile. That fills the gap between 06-route-error and
            // 13-home-narrow, so a seventh branch would collide with number 13.
            capture(app, QStringLiteral("%1-shell-%2").arg(7 + branch, 2, 10, QLatin1Char('0')).arg(names.at(branch)));
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the test class, with its Q_OBJECT, is declared in this source file and not in a header.
QTEST_MAIN(ScreenGalleryTest)
#include "tst_screen_gallery.moc"
