/*
 * Drives a real Router, with its shell and navigation bar, through session changes, pushes, pops
 * and branch switches, and checks which page ends up visible. A Fixture puts a settable TestAuth
 * behind authProvider, so a test steers the router by setting an auth state together with a token
 * and a user id. The router reacts to that state, and the tests then read its location, its
 * current branch and the widgets under its view. Most pages are blank widgets found by object
 * name, while start-up, connection error and route error keep the app's own screens. The redirect
 * rules and the luminance formula are also tested alone, through data tables.
 */
#include "app_pages.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/routing/navigator.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/auth/providers/auth_provider.h"
#include "features/auth/providers/router_redirect.h"
#include "features/auth/screens/connection_error_screen.h"
#include "features/auth/screens/startup_screen.h"
#include "shared/widgets/app_shell.h"
#include "shared/widgets/navigation_bar.h"
#include "features/profile/screens/profile_landing.h"
#include "shared/widgets/route_error_screen.h"
#include "support/memory_platform.h"
#include "support/test_auth.h"
#include "support/test_ground.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

User user(const QString& id)
{
    return User(id, id + QStringLiteral("@example.com"), QStringLiteral("Nick ") + id);
}

// Every location's page names itself after its route, so the test can see which page is shown.
PageFactory named(const QString& route)
{
    // The route is captured by value because the factory runs later, when the router builds the
    // page, and by then the loop variable in testPages is gone.
    return [route] {
        auto page = std::make_unique<QWidget>();
        page->setObjectName(route);
        return page;
    };
}

// The app's pages, with a plain page named after its route at every location of the shell and at
// the sign-in page.
PageRegistry testPages(ProviderContainer& container)
{
    PageRegistry pages = appPages(container);
    // Start-up and connection error are left out on purpose of the list: the tests look for those
    // two by their screen classes, so the app's own factories have to stay in place for them.
    for (const QString& route : {routes::login, routes::home, routes::study, routes::classroom, routes::statistics,
                                 routes::dictionary, routes::library, routes::reports, routes::listening,
                                 routes::profile})
        pages.addPage(route, named(route));
    return pages;
}

// For pages that are pushed rather than reached by a location. The caller owns the widget until it
// is moved into push() or pushAndWait().
std::unique_ptr<QWidget> plainPage(const QString& name)
{
    auto page = std::make_unique<QWidget>();
    page->setObjectName(name);
    return page;
}

// One app per test: container, controllable session and a visible router. It also sets
// process-wide values (app container, token, user id), so two fixtures must not be alive at the
// same time; the destructor clears those values again.
struct Fixture {
    explicit Fixture(const std::function<void(PageRegistry&)>& adjust = {})
    {
        // The override has to come before the first read of authProvider. The static_cast below
        // relies on it, since it treats whatever the container returns as a TestAuth without a
        // check.
        container.overrideProvider(authProvider, [](Ref& ref) -> std::shared_ptr<AuthNotifier> {
            return std::make_shared<TestAuth>(ref);
        });
        // Page factories may fetch the container through appContainer(), as the one in
        // profileSignsOut does, so it is set before the router can build a page.
        ProviderContainer::setAppContainer(&container);
        auth = static_cast<TestAuth*>(container.read(authProvider).get());
        PageRegistry pages = testPages(container);
        // Runs after the test pages are registered and before the registry is moved into the
        // router, which lets a test replace a blank page by a real one or add pushed pages.
        if (adjust)
            adjust(pages);
        router = std::make_unique<Router>(container, std::move(pages));
        // The view must really be shown: a child of a hidden window reports isVisible() as false,
        // and shownPage() would then find nothing.
        router->view()->resize(900, 700);
        router->view()->show();
    }
    ~Fixture()
    {
        // The router goes first, while the container it was built with and the app container
        // pointer are still valid. The token and user id are cleared last so that the next test
        // starts signed out.
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        setActiveAuthToken(QString());
        setActiveUserId(QString());
    }

    // Sets state, token and id in one step. Calling it again with another id and token, such as
    // "u2" and "token-2", acts as a switch of user without a sign-out in between.
    void signIn(const QString& id = QStringLiteral("u1"), const QString& token = QStringLiteral("token-1"))
    {
        auth->set(AuthState::authenticated(user(id)), token, id);
    }

    // The page the user sees: the visible page among those named after a route or by the test.
    QWidget* shownPage(const QString& name) const
    {
        // Several widgets can carry the same name at once, for example the old and the new home
        // page after a change of session while the old one awaits deletion. Visibility and
        // isRemoved() together pick the live one; null means that no such page is on show.
        for (QWidget* w : router->view()->findChildren<QWidget*>(name)) {
            if (w->isVisible() && !Navigator::isRemoved(w))
                return w;
        }
        return nullptr;
    }

    // Null while the router has no shell, as after a sign-out; qobject_cast passes a null pointer
    // through. bar() repeats that check, so it is null in the same cases.
    AppShell* shell() const { return qobject_cast<AppShell*>(router->shell()); }
    NavigationBar* bar() const { return shell() ? shell()->navigationBar() : nullptr; }

    // Members are destroyed in reverse order, so the platform outlives the container and the
    // container outlives the router. `auth` is a borrowed pointer to the notifier held by the
    // container.
    test::MemoryPlatform platform;
    ProviderContainer container;
    TestAuth* auth = nullptr;
    std::unique_ptr<Router> router;
};

// The page is taken by value so that the coroutine owns it across its start. `resumed` is written
// after the wait, so the caller's flag has to live until the page has left and the coroutine has
// gone on.
QCoro::Task<void> awaitPage(Router* router, std::unique_ptr<QWidget> page, bool* resumed)
{
    co_await router->pushAndWait(std::move(page));
    *resumed = true;
}

} // namespace

class RouterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no token, user or config
    // value carries over from the previous one.
    void init()
    {
        resetProcessValues();
        // Nothing listens there: a sign-out's request fails at once as a network failure.
        mutableConfig().baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    }

    // A table of status, user and current path against the redirect target. The user column
    // separates two meanings of `loading`: with a user a sign-out is running, without one a
    // sign-in or a restore is. That is why loading on the profile page stays put with a user,
    // while loading on the study page without one goes to start-up.
    void redirect_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: stay

        // The statuses travel through the table as plain ints and redirect() casts them back to
        // AuthStatus.
        const int initial = int(AuthStatus::initial), loading = int(AuthStatus::loading),
                  authenticated = int(AuthStatus::authenticated), unauthenticated = int(AuthStatus::unauthenticated),
                  connectionError = int(AuthStatus::connectionError);
        QTest::newRow("sign-in running keeps the sign-in page") << loading << false << routes::login << QString();
        QTest::newRow("loading with a user keeps the sign-in page") << loading << true << routes::login << QString();
        QTest::newRow("sign-out from start-up goes home") << loading << true << routes::startup << routes::home;
        QTest::newRow("sign-out from connection error goes home")
            << loading << true << routes::connectionError << routes::home;
        QTest::newRow("sign-out keeps its page") << loading << true << routes::profile << QString();
        QTest::newRow("sign-out keeps an unknown page") << loading << true << QStringLiteral("/nowhere") << QString();
        QTest::newRow("initial stays on start-up") << initial << false << routes::startup << QString();
        QTest::newRow("initial leaves home") << initial << false << routes::home << routes::startup;
        QTest::newRow("initial leaves the sign-in page") << initial << false << routes::login << routes::startup;
        QTest::newRow("restore leaves the study page") << loading << false << routes::study << routes::startup;
        QTest::newRow("restore stays on start-up") << loading << false << routes::startup << QString();
        QTest::newRow("signed in leaves the sign-in page") << authenticated << true << routes::login << routes::home;
        QTest::newRow("signed in leaves start-up") << authenticated << true << routes::startup << routes::home;
        QTest::newRow("signed in leaves connection error")
            << authenticated << true << routes::connectionError << routes::home;
        QTest::newRow("signed in stays on study") << authenticated << true << routes::study << QString();
        QTest::newRow("signed in stays on an unknown page")
            << authenticated << true << QStringLiteral("/nowhere") << QString();
        QTest::newRow("signed out stays on the sign-in page") << unauthenticated << false << routes::login << QString();
        QTest::newRow("signed out leaves study") << unauthenticated << false << routes::study << routes::login;
        QTest::newRow("signed out leaves start-up") << unauthenticated << false << routes::startup << routes::login;
        QTest::newRow("signed out leaves an unknown page")
            << unauthenticated << false << QStringLiteral("/nowhere") << routes::login;
        QTest::newRow("connection error stays") << connectionError << false << routes::connectionError << QString();
        QTest::newRow("connection error leaves home") << connectionError << false << routes::home
                                                      << routes::connectionError;
        QTest::newRow("connection error leaves the sign-in page")
            << connectionError << false << routes::login << routes::connectionError;
    }

    // routerRedirect() is called directly, without a router. No redirect comes back as nullopt,
    // which value_or turns into the empty string that the table uses for "stay".
    void redirect()
    {
        QFETCH(int, status);
        QFETCH(bool, withUser);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const AuthState state(AuthStatus(status), withUser ? std::optional<User>(user(QStringLiteral("u1")))
                                                           : std::nullopt);
        const std::optional<QString> result = routerRedirect(state, path);
        QCOMPARE(result.value_or(QString()), expected);
    }

    void followsTheSession()
    {
        Fixture f;
        // The first location "/" waits on the start-up page until the session is decided.
        QCOMPARE(f.router->location(), routes::startup);
        QVERIFY(f.router->view()->findChild<StartupScreen*>());

        f.auth->set(AuthState::unauthenticated());
        QCOMPARE(f.router->location(), routes::login);
        // Asking for a page while signed out ends on the sign-in page again, and the request is
        // not remembered: the sign-in further down leads to home and not to study.
        f.router->go(routes::study);
        QCOMPARE(f.router->location(), routes::login);

        // A sign-in keeps the sign-in page while it runs, then shows home (not the study page asked for).
        f.auth->set(AuthState::loading());
        QCOMPARE(f.router->location(), routes::login);
        f.signIn();
        QCOMPARE(f.router->location(), routes::home);
        QVERIFY(f.shownPage(routes::home));
        QVERIFY(f.bar() && f.bar()->isVisible());

        // A sign-out keeps its page while it runs, then shows the sign-in page.
        f.router->go(routes::profile);
        // A running sign-out is `loading` that still carries the user, with token and id
        // unchanged. Without the user the same status would count as a restore and lead to the
        // start-up page.
        f.auth->set(AuthState::loading(user(QStringLiteral("u1"))), QStringLiteral("token-1"), QStringLiteral("u1"));
        QCOMPARE(f.router->location(), routes::profile);
        QVERIFY(f.shownPage(routes::profile));
        f.auth->set(AuthState::unauthenticated());
        QCOMPARE(f.router->location(), routes::login);
        QVERIFY(f.shownPage(routes::login));
    }

    void pushedPagesKeepTheNavigationBar()
    {
        Fixture f;
        f.signIn();
        QWidget* home = f.shownPage(routes::home);
        QVERIFY(home);

        // push() takes ownership and returns a plain pointer to the page. Pushing hides the page
        // below but leaves the location alone, so location() still names the route that the stack
        // grew from.
        QWidget* settings = f.router->push(plainPage(QStringLiteral("settings")));
        QCOMPARE(f.shownPage(QStringLiteral("settings")), settings);
        QVERIFY(!home->isVisible());
        QVERIFY(f.bar()->isVisible());
        QCOMPARE(f.router->location(), routes::home);
        QVERIFY(f.router->isOnTop(settings));
        QVERIFY(!f.router->isOnTop(home));
        // A widget inside the page counts as the page.
        auto* field = new QLineEdit(settings);
        QVERIFY(f.router->isOnTop(field));

        // The first page of a branch cannot be popped.
        QVERIFY(!f.router->pop(home));
        // pop() accepts a widget inside the page and closes the page that holds it. Popping `home`
        // just before returned false, and so does a second pop of the removed settings page at the
        // end.
        QVERIFY(f.router->pop(field));
        QVERIFY(Navigator::isRemoved(settings));
        QVERIFY(home->isVisible());
        QVERIFY(f.router->isOnTop(home));
        QVERIFY(!f.router->pop(settings));
    }

    // A feature pushes another's page by name: the root's builder makes it; an unknown name none.
    void pushedPagesByName()
    {
        Fixture f([](PageRegistry& pages) {
            pages.addPushedPage(pushedPages::settings, [] { return plainPage(QStringLiteral("settingsByName")); });
        });
        f.signIn();
        // pushedPage() builds the page and hands it over without showing it; the test owns it
        // here. For an unknown name the pointer is null, so a caller has to check before pushing.
        std::unique_ptr<QWidget> page = f.router->pushedPage(pushedPages::settings);
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("settingsByName"));
        QVERIFY(!f.router->pushedPage(QStringLiteral("nowhere")));
        // The app's own registry knows both pushed pages.
        ProviderContainer container;
        // A second container is used because the fixture's registry already holds the test's own
        // settings page, which would hide a missing entry in appPages().
        const PageRegistry app = appPages(container);
        QVERIFY(app.buildPushed(pushedPages::settings));
        QVERIFY(app.buildPushed(pushedPages::mediaReview));
    }

    void popClosesThePagesAboveToo()
    {
        Fixture f;
        f.signIn();
        QWidget* first = f.router->push(plainPage(QStringLiteral("first")));
        QWidget* second = f.router->push(plainPage(QStringLiteral("second")));
        // The stack is home, first, second. Popping `first` from the middle takes `second` with
        // it, which leaves home on top instead of a page whose opener is gone.
        QVERIFY(f.router->pop(first));
        QVERIFY(Navigator::isRemoved(first));
        QVERIFY(Navigator::isRemoved(second));
        QVERIFY(f.shownPage(routes::home));
    }

    void branchesKeepTheirOwnStacks()
    {
        Fixture f;
        f.signIn();
        QWidget* settings = f.router->push(plainPage(QStringLiteral("settings")));

        // Branches are built when first shown.
        QVERIFY(!f.router->shell()->branch(2));
        // A real click on the bar's button, so the route from the bar through the shell to the
        // router is covered, and not just goBranch().
        f.bar()->destinationButton(2)->click();
        QCOMPARE(f.router->currentBranch(), 2);
        QCOMPARE(f.router->location(), routes::library);
        QVERIFY(f.shownPage(routes::library));
        QVERIFY(!settings->isVisible());
        // A page of a hidden branch is not on top; pushing from it goes onto its own branch.
        QVERIFY(!f.router->isOnTop(settings));
        // The second argument names the widget the push comes from. Settings lives on branch 0
        // while branch 2 is on show, so the new page lands unseen on branch 0 and the library page
        // stays visible.
        QWidget* detail = f.router->push(plainPage(QStringLiteral("detail")), settings);
        QVERIFY(!detail->isVisible());
        QVERIFY(f.shownPage(routes::library));

        // Back on the first branch, its stack is as it was left.
        f.bar()->destinationButton(0)->click();
        QCOMPARE(f.router->location(), routes::home);
        QCOMPARE(f.shownPage(QStringLiteral("detail")), detail);
        QVERIFY(!Navigator::isRemoved(settings));

        // Tapping the current branch does nothing, not even a return to its first page.
        f.bar()->destinationButton(0)->click();
        QCOMPARE(f.shownPage(QStringLiteral("detail")), detail);
    }

    // Checks that text input loses the keyboard focus when the user moves to another branch,
    // although the page with the field stays alive in its hidden stack.
    void tappingADestinationTakesTheFocus()
    {
        Fixture f;
        // Focus needs an active window, and the window system may grant that with a delay, hence
        // the request here and the wait of up to two seconds below.
        f.router->view()->activateWindow();
        f.signIn();
        auto* field = new QLineEdit(f.router->push(plainPage(QStringLiteral("form"))));
        // The field is added to a page that is already visible, and Qt does not show such late
        // children by itself.
        field->show();
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        f.bar()->destinationButton(1)->click();
        QVERIFY(!field->hasFocus());
        QCOMPARE(f.router->location(), routes::dictionary);
    }

    void goRebuildsTheBranchFromItsRoute()
    {
        Fixture f;
        f.signIn();
        // Kept to prove identity later on: after going to study and popping it, the home page must
        // be this same widget and not a rebuilt one.
        QWidget* home = f.shownPage(routes::home);
        QWidget* settings = f.router->push(plainPage(QStringLiteral("settings")));

        // "/study" is a sub-route of "/": home stays below it, the pushed page goes.
        f.router->go(routes::study);
        QCOMPARE(f.router->location(), routes::study);
        QVERIFY(f.shownPage(routes::study));
        QVERIFY(Navigator::isRemoved(settings));
        QVERIFY(!Navigator::isRemoved(home));
        QCOMPARE(f.router->currentBranch(), 0);

        QWidget* study = f.shownPage(routes::study);
        // Study came from go() and not from push(), yet it can be popped because home lies below
        // it in the branch. The location then falls back from "/study" to "/".
        QVERIFY(f.router->pop(study));
        QCOMPARE(f.router->location(), routes::home);
        QCOMPARE(f.shownPage(routes::home), home);

        // Another branch's location switches the branch.
        f.router->go(routes::reports);
        QCOMPARE(f.router->currentBranch(), 3);
        QVERIFY(f.shownPage(routes::reports));
    }

    void pushAndWaitResumesWhenThePageLeaves()
    {
        Fixture f;
        f.signIn();
        bool resumed = false;
        // The coroutine runs up to its wait within this call, so the viewer is already on show at
        // the next line without the event loop having run.
        fireAndForget(awaitPage(f.router.get(), plainPage(QStringLiteral("viewer")), &resumed));
        QWidget* viewer = f.shownPage(QStringLiteral("viewer"));
        QVERIFY(viewer);
        // Lets the event loop run for a moment; a waiter that resumed too early would set the flag
        // here.
        QTest::qWait(20);
        QVERIFY(!resumed);
        QVERIFY(f.router->pop(viewer));
        // Polled, because the waiter may go on in a later turn of the event loop and not inside
        // pop() itself.
        QTRY_VERIFY(resumed);

        // A page dropped with the session lets its waiter go on too (its guard then fails).
        bool resumedAfterSignOut = false;
        fireAndForget(awaitPage(f.router.get(), plainPage(QStringLiteral("viewer2")), &resumedAfterSignOut));
        f.auth->set(AuthState::unauthenticated());
        QTRY_VERIFY(resumedAfterSignOut);
    }

    void aChangeOfSessionDropsEveryPage()
    {
        Fixture f;
        f.signIn(QStringLiteral("u1"), QStringLiteral("token-1"));
        // QPointers, because the end of this test checks that the old pages are really deleted:
        // each pointer turns null when its widget is destroyed.
        QPointer<QWidget> home = f.shownPage(routes::home);
        QPointer<QWidget> settings = f.router->push(plainPage(QStringLiteral("settings")));
        f.router->goBranch(5);
        QPointer<QWidget> profile = f.shownPage(routes::profile);
        // Bound to the page and to the session of this moment. It must keep holding when the same
        // session is reported again and stop as soon as another user signs in.
        const PageGuard guard(profile);
        QVERIFY(guard);

        auto* dialog = f.router->openDialog(std::make_unique<QDialog>());
        QVERIFY(dialog->isVisible());
        QCOMPARE(Router::of(dialog), f.router.get());
        // Attached before the session changes, so that the dialog's closing is recorded. It must
        // finish exactly once and as Rejected, so code waiting for an answer does not take it for
        // a confirmation.
        QSignalSpy finished(dialog, &QDialog::finished);

        // The same session reported again keeps everything.
        f.auth->set(AuthState::authenticated(user(QStringLiteral("u1")), QStringLiteral("note")),
                    QStringLiteral("token-1"), QStringLiteral("u1"));
        QCOMPARE(f.shownPage(routes::profile), profile.data());
        QVERIFY(dialog->isVisible());

        // Another user straight away: nothing of the first one stays.
        f.signIn(QStringLiteral("u2"), QStringLiteral("token-2"));
        QVERIFY(!guard);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QVERIFY(Navigator::isRemoved(settings));
        QVERIFY(Navigator::isRemoved(profile));
        // Going from one signed-in user straight to another gives no redirect, so the location
        // stays on the profile while the page behind it is a new widget for the new user.
        QCOMPARE(f.router->location(), routes::profile);
        QWidget* newProfile = f.shownPage(routes::profile);
        QVERIFY(newProfile && newProfile != profile);
        // The other branches are built anew when they are next shown.
        QVERIFY(!f.router->shell()->branch(0));
        f.router->goBranch(0);
        QVERIFY(f.shownPage(routes::home) != home);
        // Removed pages disappear from the stacks at once, but their widgets are deleted later by
        // the event loop, so the pointers are polled.
        QTRY_VERIFY(!home && !settings && !profile);
    }

    void signingOutAndInAgainBuildsNewPages()
    {
        Fixture f;
        f.signIn();
        QPointer<QWidget> home = f.shownPage(routes::home);
        f.auth->set(AuthState::unauthenticated());
        // Signing out tears down the whole shell, including its branches. The next sign-in
        // therefore cannot bring back a page of the earlier session, even for the same user and
        // token.
        QVERIFY(!f.router->shell());
        f.signIn();
        QWidget* again = f.shownPage(routes::home);
        QVERIFY(again && again != home);
    }

    void pageGuardStopsForGoneOrOtherSession()
    {
        Fixture f;
        f.signIn();
        QWidget* page = f.router->push(plainPage(QStringLiteral("page")));
        // Two guards on one page keep the causes apart: `tokenChange` is read while the token is
        // empty, and `popped` is read again after the token is back.
        const PageGuard popped(page);
        const PageGuard tokenChange(page);
        QVERIFY(popped && tokenChange);

        // A page under another page or in a hidden branch is still there.
        f.router->push(plainPage(QStringLiteral("over")));
        QVERIFY(popped);
        f.router->goBranch(1);
        QVERIFY(popped);
        f.router->goBranch(0);

        // The token dropped without a state change (an invalidation during another operation).
        setActiveAuthToken(QString());
        QVERIFY(!tokenChange);
        // With the same token text back in place `popped` holds again, so the pop that follows is
        // the one cause left for it to fail.
        setActiveAuthToken(QStringLiteral("token-1"));
        QVERIFY(popped);
        f.router->pop(page);
        QVERIFY(!popped);

        // A closed dialog.
        auto* dialog = f.router->openDialog(std::make_unique<QDialog>());
        const PageGuard dialogGuard(dialog);
        QVERIFY(dialogGuard);
        // The guard has to fail directly after reject(), with no turn of the event loop in
        // between, so it cannot depend on the dialog's deletion.
        dialog->reject();
        QVERIFY(!dialogGuard);
    }

    void unmatchedLocationShowsTheErrorPage()
    {
        Fixture f;
        f.signIn();
        f.router->go(QStringLiteral("/nowhere"));
        QCOMPARE(f.router->location(), QStringLiteral("/nowhere"));
        // An unmatched location belongs to no branch, which the router reports as -1. Code that
        // uses currentBranch() as an index has to allow for that.
        QCOMPARE(f.router->currentBranch(), -1);
        auto* error = f.router->view()->findChild<RouteErrorScreen*>();
        QVERIFY(error && error->isVisible());
        auto* homeButton = error->findChild<QPushButton*>();
        QCOMPARE(homeButton->text(), QStringLiteral("返回首页"));
        homeButton->click();
        QCOMPARE(f.router->location(), routes::home);
        QVERIFY(f.shownPage(routes::home));

        // The session rules come before route matching: signed out, the same unknown location
        // leads to the sign-in page and not to the error page.
        f.auth->set(AuthState::unauthenticated());
        f.router->go(QStringLiteral("/nowhere"));
        QCOMPARE(f.router->location(), routes::login);
    }

    void connectionErrorPageReconnects()
    {
        Fixture f;
        f.auth->set(AuthState::connectionError(QStringLiteral("服务器暂时不可用")));
        QCOMPARE(f.router->location(), routes::connectionError);
        auto* page = f.router->view()->findChild<ConnectionErrorScreen*>();
        QVERIFY(page && page->isVisible());
        auto* message = page->findChild<QLabel*>(QStringLiteral("connectionMessage"));
        QCOMPARE(message->text(), QStringLiteral("服务器暂时不可用"));

        // Without a message of the session, the page's own text.
        f.auth->set(AuthState(AuthStatus::connectionError));
        // Looked up afresh, because the earlier pointer may belong to a page that the state change
        // has replaced.
        page = f.router->view()->findChild<ConnectionErrorScreen*>();
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("connectionMessage"))->text(),
                 QStringLiteral("无法连接服务器。"));

        // "重新连接" restores the session again: the start-up page while it runs, then (no stored
        // token) the sign-in page.
        QSignalSpy locations(f.router.get(), &Router::locationChanged);
        auto* reconnect = page->findChild<QPushButton*>(QStringLiteral("reconnectButton"));
        QCOMPARE(reconnect->text(), QStringLiteral("重新连接"));
        QVERIFY(reconnect->isEnabled());
        reconnect->click();
        // The click moves the router to start-up before it returns, while the way on to the
        // sign-in page takes turns of the event loop and is polled. The spy then confirms that
        // start-up was the first stop.
        QCOMPARE(f.router->location(), routes::startup);
        QTRY_COMPARE(f.router->location(), routes::login);
        QCOMPARE(locations.first().first().toString(), routes::startup);
    }

    void profileSignsOut()
    {
        // The real profile page.
        Fixture f([](PageRegistry& pages) {
            // The container is fetched through appContainer() when the page is built. The fixture
            // is still being constructed when this lambda is created, so its own container cannot
            // be captured here.
            pages.addPage(routes::profile,
                          [] { return std::make_unique<ProfileLanding>(*ProviderContainer::appContainer()); });
        });
        f.signIn();
        f.router->goBranch(5);
        auto* profile = f.router->view()->findChild<ProfileLanding*>();
        QVERIFY(profile && profile->isVisible());
        auto* logout = profile->findChild<QPushButton*>(QStringLiteral("logoutButton"));
        QCOMPARE(logout->text(), QStringLiteral("退出登录"));
        logout->click();
        // The page stays while the sign-out runs.
        QCOMPARE(f.router->location(), routes::profile);
        // The sign-out request has no server to reach, and its failure must not hold the user
        // back: the session still ends and the token is cleared.
        QTRY_COMPARE(f.router->location(), routes::login);
        QVERIFY(activeAuthToken().isEmpty());
    }

    void navigationBarFollowsThePlayerOnTheListeningBranch()
    {
        Fixture f;
        f.signIn();
        const QColor dark(0x1A, 0x23, 0x3A);
        f.router->setPlayerNavigationColor(dark);
        // Only the listening branch takes the colour.
        QCOMPARE(f.bar()->backgroundColor(), QColor(AppColors::surfaceContainer));
        f.router->goBranch(AppShell::listeningBranch);
        // The bar takes on the player's colour some time after the branch is shown, so the colour
        // is polled for up to three seconds. Leaving the branch is compared without a wait.
        QTRY_COMPARE_WITH_TIMEOUT(f.bar()->backgroundColor(), dark, 3000);
        // By the usual sRGB formula this dark blue has a luminance of about 0.02, which calls for
        // white labels and icons. The light yellow used below comes to about 0.74 and gets black
        // ones.
        QCOMPARE(f.bar()->labelColor(true), QColor(Qt::white));
        QCOMPARE(f.bar()->iconColor(false), QColor(Qt::white));

        // Leaving the branch gives the default colours at once.
        f.router->goBranch(0);
        QCOMPARE(f.bar()->backgroundColor(), QColor(AppColors::surfaceContainer));
        QCOMPARE(f.bar()->labelColor(true), QColor(AppColors::onSurface));

        // A light player colour gives black content.
        f.router->setPlayerNavigationColor(QColor(0xF0, 0xE0, 0x90));
        f.router->goBranch(AppShell::listeningBranch);
        QTRY_COMPARE_WITH_TIMEOUT(f.bar()->backgroundColor(), QColor(0xF0, 0xE0, 0x90), 3000);
        QCOMPARE(f.bar()->labelColor(true), QColor(Qt::black));
    }

    void luminanceThreshold_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("light");
        QTest::newRow("black") << QColor(Qt::black) << false;
        QTest::newRow("white") << QColor(Qt::white) << true;
        // Just either side of 0.179.
        QTest::newRow("grey 117") << QColor(117, 117, 117) << false;
        QTest::newRow("grey 119") << QColor(119, 119, 119) << true;
    }

    // For a grey the three channel weights add up to 1, so the luminance is just the linearised
    // channel: 117 gives about 0.178 and stays dark, 119 gives about 0.184 and counts as light. A
    // formula that skipped the sRGB curve would yield 0.46 for 117 and fail that row.
    void luminanceThreshold()
    {
        QFETCH(QColor, color);
        QFETCH(bool, light);
        QCOMPARE(NavigationBar::relativeLuminance(color) > 0.179, light);
    }
};

// Creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(RouterTest)
#include "tst_router.moc"
