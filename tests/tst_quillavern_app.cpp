#include "core/config.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/desktop_zoom.h"
#include "features/auth/models/user.h"
#include "features/auth/screens/startup_screen.h"
#include "quillavern_app.h"
#include "shared/widgets/network_status_banner.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"

#include <QMainWindow>
#include <QtTest>

using namespace qv;
using namespace qv::test;

class QuillavernAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    std::unique_ptr<FakeService> service;

    // The router of the app that installRoot put into the window.
    static Router* appRouter()
    {
        auto* container = ProviderContainer::appContainer();
        return container ? container->read(appRouterProvider).get() : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        resetConfig();
        platform = std::make_unique<MemoryPlatform>();
        service = std::make_unique<FakeService>();
        mutableConfig().baseUrl = service->baseUrl();
        ApiClient::resetForTests();
    }

    void cleanup()
    {
        ApiClient::resetForTests();
        setActiveAuthToken({});
        setActiveUserId({});
        service.reset();
        platform.reset();
    }

    void damagedZoomStillStartsAt100()
    {
        platform->preferences->insert(QString::fromLatin1(DesktopZoom::preferenceKey), QStringLiteral("enormous"));
        QMainWindow window;
        installRoot(&window);
        QCOMPARE(DesktopZoom::percent(), 100);
        QVERIFY(window.centralWidget());
    }

    void sessionRestoreStartsAfterTheFirstFrame()
    {
        platform->secure->entries.insert(QStringLiteral("quillavern_auth_token"), QStringLiteral("tok-1"));
        FakeResponder held;
        service->onDeferred("GET", QStringLiteral("/api/v1/auth/me"),
                            [&](const FakeRequest&, FakeResponder r) { held = r; });
        QMainWindow window;
        installRoot(&window);
        window.show();
        // Nothing was asked before the first frame; the start-up page is what shows.
        QCOMPARE(service->requests().size(), 0);
        QVERIFY(service->waitForRequest("GET", QStringLiteral("/api/v1/auth/me")));
        auto* startup = window.findChild<StartupScreen*>();
        QVERIFY(startup);
        QVERIFY(startup->isVisible());

        Json body = Json::object();
        body["success"] = true;
        body["user"] = User(QStringLiteral("u1"), QStringLiteral("a@b.c")).toJson();
        held.reply(FakeReply::json(body));
        QTRY_COMPARE(appRouter()->location(), QStringLiteral("/"));
        QCOMPARE(service->lastRequest(QByteArrayLiteral("GET"), QStringLiteral("/api/v1/auth/me"))->header("Authorization"),
                 QByteArray("Bearer tok-1"));
    }

    void recoveryWithNobodySignedInDoesNothing()
    {
        QMainWindow window;
        installRoot(&window);
        window.show();
        QTRY_COMPARE(appRouter()->location(), QStringLiteral("/login"));
        auto* banner = window.findChild<NetworkStatusBanner*>();
        QVERIFY(banner);
        service->clearRequests();
        Q_EMIT banner->onRecovered();
        QTest::qWait(20);
        QCOMPARE(service->count("POST", QStringLiteral("/api/v1/study/save-new-card")), 0);
    }
};

QTEST_MAIN(QuillavernAppTest)
#include "tst_quillavern_app.moc"
