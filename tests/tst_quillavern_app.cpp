/*
 * Starts the whole application root in a plain QMainWindow against a fake service and a
 * memory-backed platform, then checks start-up, session restore and recovery after a network loss.
 * Tests put stored values and service answers in place before installRoot, so that start-up
 * already finds them. Those that follow the app further show the window, wait for the router to
 * reach a location and take the live objects from the app's provider container or the widget tree.
 */
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/desktop_zoom.h"
#include "features/auth/models/user.h"
#include "features/auth/screens/startup_screen.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/page/services/study_save_queue.h"
#include "quillavern_app.h"
#include "shared/widgets/network_status_banner.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QMainWindow>
#include <QtTest>

using namespace qv;
using namespace qv::test;

class QuillavernAppTest : public QObject, ServiceTestCase {
    Q_OBJECT

    // The router of the app that installRoot put into the window.
    static Router* appRouter()
    {
        // Null without an app container, so tests that dereference the result call installRoot
        // first.
        auto* container = ProviderContainer::appContainer();
        return container ? container->read(appRouterProvider).get() : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs init before and cleanup after every test slot, even a failed one.
    void init() { startCase(); }
    void cleanup() { endCase(); }

    void damagedZoomStillStartsAt100()
    {
        // The text is no number, so the zoom has to fall back to 100 and the window still has to
        // get its page.
        platform->preferences->insert(QString::fromLatin1(DesktopZoom::preferenceKey), QStringLiteral("enormous"));
        QMainWindow window;
        installRoot(&window);
        QCOMPARE(DesktopZoom::percent(), 100);
        QVERIFY(window.centralWidget());
    }

    void sessionRestoreStartsAfterTheFirstFrame()
    {
        platform->secure->entries.insert(kTokenKey, QStringLiteral("tok-1"));
        FakeResponder held;
        // Keeping the responder instead of answering holds the app in start-up until held.reply
        // below. It is declared before the window and so outlives it.
        service->onDeferred("GET", kMePath,
                            [&](const FakeRequest&, FakeResponder r) { held = r; });
        QMainWindow window;
        installRoot(&window);
        window.show();
        // Nothing was asked before the first frame; the start-up page is what shows.
        QCOMPARE(service->requests().size(), 0);
        // Waiting lets the event loop run, which brings the first frame and then the request.
        QVERIFY(service->waitForRequest("GET", kMePath));
        auto* startup = window.findChild<StartupScreen*>();
        QVERIFY(startup);
        QVERIFY(startup->isVisible());

        Json body = Json::object();
        body["success"] = true;
        body["user"] = User(QStringLiteral("u1"), QStringLiteral("a@b.c")).toJson();
        held.reply(FakeReply::json(body));
        QTRY_COMPARE(appRouter()->location(), QStringLiteral("/"));
        QCOMPARE(service->lastRequest(QByteArrayLiteral("GET"), kMePath)->header("Authorization"),
                 QByteArray("Bearer tok-1"));
    }

    void toolkitTextsAreChinese()
    {
        QMainWindow window;
        installRoot(&window);
        // translate returns the source text when no translator knows it, so "Cancel" would come
        // back if the Chinese texts were not installed.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    }

    void recoveryResumesTheSignedInUsersWaitingQueue()
    {
        // The results cannot go out at first; the queue then waits far longer than this test runs.
        mutableConfig().saveQueue.backoff = {60s};
        platform->secure->entries.insert(kTokenKey, QStringLiteral("tok-1"));
        Json me = Json::object();
        me["success"] = true;
        me["user"] = User(QStringLiteral("u1"), QStringLiteral("a@b.c")).toJson();
        service->on("GET", kMePath, FakeReply::json(me));
        const QString save = kSaveNewCardPath;
        service->on("POST", save, FakeReply::error(503, QStringLiteral("busy")));
        QMainWindow window;
        installRoot(&window);
        window.show();
        QTRY_COMPARE(appRouter()->location(), QStringLiteral("/"));
        auto lifecycle = ProviderContainer::appContainer()->read(studyQueueProvider);
        // The queue may not exist yet when "/" is reached, so the null check comes before
        // isLoaded.
        QTRY_VERIFY(lifecycle->queue() && lifecycle->queue()->isLoaded());
        auto queue = lifecycle->queue();
        const QString id = QStringLiteral("65a1b2c3d4e5f60718293a4b");
        resultOf(queue->enqueue(id, id, id));
        // The 503 leaves the result pending with a timer; the single POST shows that one attempt
        // was made.
        QTRY_VERIFY(queue->hasRetryTimer());
        QCOMPARE(service->count("POST", save), 1);

        // The network is back: the waiting result goes out now, not after the back-off.
        service->on("POST", save, FakeReply::json({{"status", "success"}, {"alreadySaved", false}}));
        auto* banner = window.findChild<NetworkStatusBanner*>();
        QVERIFY(banner);
        // Emitting the signal stands in for a real outage. The retry is 60 s away and the wait
        // below ends after 3 s, so the second POST must come from the recovery.
        Q_EMIT banner->onRecovered();
        QTRY_COMPARE_WITH_TIMEOUT(queue->pendingCount(), 0, 3000);
        QCOMPARE(service->count("POST", save), 2);
    }

    void recoveryWithNobodySignedInDoesNothing()
    {
        QMainWindow window;
        installRoot(&window);
        window.show();
        // Start-up has to be over first, otherwise the signal would meet an app that is still
        // deciding whether somebody is signed in.
        QTRY_COMPARE(appRouter()->location(), QStringLiteral("/login"));
        auto* banner = window.findChild<NetworkStatusBanner*>();
        QVERIFY(banner);
        service->clearRequests();
        Q_EMIT banner->onRecovered();
        // An absent request cannot be waited for; the short wait gives a wrong one time to appear.
        QTest::qWait(20);
        QCOMPARE(service->count("POST", kSaveNewCardPath), 0);
    }
};

QTEST_MAIN(QuillavernAppTest)
#include "tst_quillavern_app.moc"
