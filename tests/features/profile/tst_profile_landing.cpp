/*
 * Drives the profile landing page, and a router that contains it, against a local fake HTTP
 * service. Each test builds a Fixture, which points the configuration at that service and swaps
 * the auth provider for a settable one; the test then changes the session and looks up widgets by
 * object name. Session changes and uploads published through AvatarUpdates are checked right after
 * the call, while results that need a network reply or navigation are polled with the QTRY macros.
 * Configuration, API client, app container, active token and user id are process-wide, so the
 * fixture resets them when it goes.
 */
#include "app_pages.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/auth/providers/auth_provider.h"
#include "features/profile/providers/avatar_updates.h"
#include "features/profile/screens/circle_avatar.h"
#include "features/profile/screens/list_row.h"
#include "features/profile/screens/profile_avatar.h"
#include "features/profile/screens/profile_landing.h"
#include "features/profile/screens/settings_screen.h"
#include "shared/widgets/app_shell.h"
#include "shared/widgets/navigation_bar.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/png_bytes.h"
#include "support/run_task.h"
#include "support/test_auth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

User user(const QString& id)
{
    return User(id, id + QStringLiteral("@example.com"), QStringLiteral("Nick ") + id);
}

// Must stay where it was constructed: the settings handler captures this, and the app container
// pointer refers to the member. Create it before any page or router, so that those are destroyed
// first.
struct Fixture {
    MemoryPlatform platform;
    FakeService service;
    ProviderContainer container;
    // Not owned; the object is made by the provider override and reached through the container.
    TestAuth* auth = nullptr;
    // The settings' avatar of each session token.
    QHash<QString, QString> avatars;

    Fixture()
    {
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        // The override has to be in place before authProvider is read below, because the
        // static_cast there is unchecked and relies on the provider being a TestAuth.
        container.overrideProvider(authProvider, [](Ref& ref) -> std::shared_ptr<AuthNotifier> {
            return std::make_shared<TestAuth>(ref);
        });
        ProviderContainer::setAppContainer(&container);
        auth = static_cast<TestAuth*>(container.read(authProvider).get());
        service.on("GET", QStringLiteral("/api/v1/settings"), [this](const FakeRequest& r) {
            // Drops the seven characters of "Bearer ", so "Bearer tok-1" looks up "tok-1". The
            // reply therefore depends on which session asked.
            const QString token = QString::fromLatin1(r.header("Authorization")).mid(7);
            Json settings = Json::object();
            // A token without an entry gets settings with no avatar key at all, not an empty or
            // null one.
            if (avatars.contains(token))
                settings["avatar"] = toStd(avatars.value(token));
            return FakeReply::json({{"status", "success"}, {"settings", settings}, {"referred", Json::array()}});
        });
        service.on("GET", QStringLiteral("/media/a.png"), FakeReply::raw(200, png(), "image/png"));
    }
    ~Fixture()
    {
        // The destructor body runs before the members are destroyed, so the global pointer is
        // cleared while the container still exists.
        ProviderContainer::setAppContainer(nullptr);
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        setActiveUserId(QString());
        resetConfig();
    }

    static QByteArray png()
    {
        // A new QImage has uninitialised pixels, hence the fill before encoding.
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return test::pngBytes(image);
    }

    void signIn(const QString& id, const QString& token) { auth->set(AuthState::authenticated(user(id)), token, id); }
};

// The label must exist under the page, since the lookup result is dereferenced directly.
QString textOf(QWidget* page, const QString& name)
{
    return page->findChild<QLabel*>(name)->text();
}

} // namespace

class ProfileLandingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp); }
    // QtTest runs this before every test function and every data row, so each starts from the
    // default configuration.
    void init() { resetConfig(); }

    void followsTheSessionState()
    {
        Fixture f;
        ProfileLanding page(f.container);
        page.resize(800, 700);
        page.show();
        // No user: the fallback name, an empty e-mail line, an avatar of nobody.
        QCOMPARE(textOf(&page, QStringLiteral("profileName")), QStringLiteral("我的账户"));
        QCOMPARE(textOf(&page, QStringLiteral("profileEmail")), QString());
        QCOMPARE(page.avatar()->property("userId").toString(), QString());

        // No event loop runs between this call and the checks, so the page has to update its
        // labels synchronously.
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        QCOMPARE(textOf(&page, QStringLiteral("profileName")), QStringLiteral("Nick u1"));
        QCOMPARE(textOf(&page, QStringLiteral("profileEmail")), QStringLiteral("u1@example.com"));
        // The same row pointer is checked again after later state changes, so the page must update
        // this row and not rebuild it.
        auto* logout = page.findChild<ListRow*>(QStringLiteral("logoutButton"));
        QVERIFY(logout->isEnabled());
        QVERIFY(!page.findChild<QLabel*>(QStringLiteral("profileMessage"))->isVisibleTo(&page));
        QVERIFY(page.findChild<ListRow*>(QStringLiteral("learningRecordsEntry"))->isVisibleTo(&page));
        QVERIFY(page.findChild<ListRow*>(QStringLiteral("paymentRecordsEntry"))->isVisibleTo(&page));

        // While a sign-out runs the page stays and only the sign-out is disabled.
        ProfileAvatar* avatar = page.avatar();
        // User, token and id stay the same here; only the state kind changes, so this must not
        // count as a new session.
        f.auth->set(AuthState::loading(user(QStringLiteral("u1"))), QStringLiteral("tok-1"), QStringLiteral("u1"));
        QVERIFY(!logout->isEnabled());
        QVERIFY(page.findChild<ListRow*>(QStringLiteral("settingsEntry"))->isEnabled());
        // Compares the object itself: rebuilding the avatar within one session would fail here.
        QCOMPARE(page.avatar(), avatar);

        // A failed sign-out comes back with its message.
        f.auth->set(AuthState::authenticated(user(QStringLiteral("u1")), QStringLiteral("退出登录失败，请重试。")),
                    QStringLiteral("tok-1"), QStringLiteral("u1"));
        QVERIFY(logout->isEnabled());
        QVERIFY(page.findChild<QLabel*>(QStringLiteral("profileMessage"))->isVisibleTo(&page));
        QCOMPARE(textOf(&page, QStringLiteral("profileMessage")), QStringLiteral("退出登录失败，请重试。"));
    }

    void wideFromSevenHundred()
    {
        Fixture f;
        ProfileLanding page(f.container);
        // Shown before resizing, because Qt holds back the resize events of a hidden widget until
        // it is shown.
        page.show();
        page.resize(700, 600);
        QVERIFY(page.isWide());
        page.resize(699, 600);
        QVERIFY(!page.isWide());
    }

    // An upload of this session wins over the settings reply; another user gets a fresh avatar
    // that never takes the previous session's picture.
    void avatarBelongsToItsSession()
    {
        Fixture f;
        const QString uploaded = f.service.url(QStringLiteral("/media/a.png")).toString();
        // No route is registered for old.png; it only has to differ from the upload, so that the
        // URL check reveals which source won.
        f.avatars.insert(QStringLiteral("tok-1"), f.service.url(QStringLiteral("/media/old.png")).toString());
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        // Published before the page exists, so the page has to pick up a stored update and not
        // only listen for new ones.
        AvatarUpdates::instance().set(QStringLiteral("tok-1"), uploaded);
        ProfileLanding page(f.container);
        page.show();
        QTRY_COMPARE(page.avatar()->avatarUrl(), std::optional<QString>(uploaded));
        QTRY_VERIFY(page.avatar()->circle()->hasPicture());
        // The picture is requested without the session's token, unlike the settings call, whose
        // handler reads it from the header.
        QVERIFY(!f.service.lastRequest("GET", QStringLiteral("/media/a.png"))->hasHeader("Authorization"));

        QPointer<ProfileAvatar> first = page.avatar();
        f.signIn(QStringLiteral("u2"), QStringLiteral("tok-2"));
        // QPointer turns null when its object is destroyed. Nothing is polled here, so the old
        // avatar must be gone by the time the sign-in returns.
        QVERIFY(!first);
        QCOMPARE(page.avatar()->property("userId").toString(), QStringLiteral("u2"));
        QVERIFY(f.service.waitForRequest("GET", QStringLiteral("/api/v1/settings"), 2));
        // That something does not happen cannot be polled for, so a fixed pause gives a late reply
        // or picture time to show up.
        QTest::qWait(100);
        QCOMPARE(page.avatar()->avatarUrl(), std::nullopt);
        QVERIFY(!page.avatar()->circle()->hasPicture());

        // A later upload of this session reaches the shown avatar at once.
        AvatarUpdates::instance().set(QStringLiteral("tok-2"), uploaded);
        QCOMPARE(page.avatar()->avatarUrl(), std::optional<QString>(uploaded));
        // An update for the earlier token must leave the avatar of tok-2 unchanged.
        AvatarUpdates::instance().set(QStringLiteral("tok-1"), QStringLiteral("https://elsewhere.example/b.png"));
        QCOMPARE(page.avatar()->avatarUrl(), std::optional<QString>(uploaded));
    }

    // As the router builds it for the branch: each entry pushes its page onto the branch, so the
    // navigation bar stays.
    void entriesOpenOnTheBranch_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pageName");
        QTest::newRow("learning records") << "learningRecordsEntry" << "learningRecordsScreen";
        QTest::newRow("payment records") << "paymentRecordsEntry" << "paymentRecordsScreen";
        QTest::newRow("settings") << "settingsEntry" << "settingsScreen";
    }

    void entriesOpenOnTheBranch()
    {
        QFETCH(QString, entry);
        QFETCH(QString, pageName);
        Fixture f;
        // The connection is dropped without an answer, so the local settings awaited further down
        // have to appear without this reply.
        f.service.on("GET", QStringLiteral("/api/v1/study/keyboard-settings"), FakeReply::closeWithoutReply());
        Router router(f.container, appPages(f.container));
        router.view()->resize(900, 700);
        router.view()->show();
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        router.goBranch(AppShell::branchCount - 1);
        ProfileLanding* page = nullptr;
        // The macro evaluates the expression again on each try, so the assignment repeats the
        // lookup until the page exists and is visible.
        QTRY_VERIFY((page = router.view()->findChild<ProfileLanding*>()) && page->isVisible());
        page->findChild<ListRow*>(entry)->click();
        QWidget* pushed = nullptr;
        QTRY_VERIFY((pushed = router.view()->findChild<QWidget*>(pageName)) && pushed->isVisible());
        QVERIFY(router.isOnTop(pushed));
        QVERIFY(qobject_cast<AppShell*>(router.shell())->navigationBar()->isVisible());
        // The cast is null for the other two rows, which skip this wait.
        if (auto* settings = qobject_cast<SettingsScreen*>(pushed))
            QTRY_VERIFY(settings->localSettings().has_value());
        pushed->findChild<QAbstractButton*>(QStringLiteral("backButton"))->click();
        QTRY_VERIFY(router.isOnTop(page));
    }
};

// Widgets need a QApplication, which this main creates. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ProfileLandingTest)
#include "tst_profile_landing.moc"
