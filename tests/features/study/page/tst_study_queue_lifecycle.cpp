/*
 * Runs StudyQueueLifecycle through sign-in, sign-out, token change, failed load and disposal,
 * against a fake HTTP service and in-memory storage. The active token and user are global state
 * that exists beside the values given to update(), so the helpers set the globals first and then
 * report the same pair. update() and retry() start work that is finished once ready() completes;
 * looking at queue() or error() earlier would race with it. The fake service's request log shows
 * whose entries went out and under which token.
 */
#include "core/config.h"
#include "core/session.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kTask = QStringLiteral("65a1b2c3d4e5f60718293a4b");
const QString kElement = QStringLiteral("65a1b2c3d4e5f60718293a4c");
const QString kCard = QStringLiteral("65a1b2c3d4e5f60718293a4d");

// Blocks until the task ends and returns its value. The move is needed because a QCoro task cannot
// be copied.
template <class T> T wait(QCoro::Task<T> task)
{
    return resultOf(std::move(task));
}

} // namespace

// QObject has to stay the first base for moc to accept the class.
class StudyQueueLifecycleTest : public QObject, ServiceTestCase {
    Q_OBJECT

    void signIn(StudyQueueLifecycle& lifecycle, const QString& user, const QString& token)
    {
        // The globals change before update(), so the lifecycle never sees a pair that is not yet
        // active.
        setActiveAuthToken(token);
        setActiveUserId(user);
        lifecycle.update(user, token);
    }

    void signOut(StudyQueueLifecycle& lifecycle)
    {
        setActiveAuthToken({});
        setActiveUserId({});
        lifecycle.update(std::nullopt, std::nullopt);
    }

private Q_SLOTS:
    void init()
    {
        startCase();
        // A single short step keeps any repeat after the 503 reply from slowing the test.
        mutableConfig().saveQueue.backoff = {20ms};
        mutableConfig().network.receiveTimeout = 3s;
    }

    void cleanup() { endCase(); }

    void signOutDuringASendKeepsTheResultForTheSameUserOnly()
    {
        // The reply to the first send is held until after sign-out and then refused.
        FakeResponder held;
        service->onDeferred("POST", kSaveNewCardPath,
                            [&](const FakeRequest&, FakeResponder r) { held = r; });
        StudyQueueLifecycle lifecycle;
        signIn(lifecycle, QStringLiteral("anna"), QStringLiteral("t1"));
        wait(lifecycle.ready());
        auto queue = lifecycle.queue();
        QVERIFY(queue);
        const QString id = wait(queue->enqueue(kCard, kElement, kTask));
        // Signing out before the request arrives would leave held without a responder and test an
        // idle queue instead of one with a send in progress.
        QVERIFY(service->waitForRequest("POST", kSaveNewCardPath));

        signOut(lifecycle);
        QVERIFY(!lifecycle.queue());
        // A 503 confirms nothing, so the entry has to stay in storage under anna's key while the
        // closing queue finishes.
        held.reply(FakeReply::error(503, QStringLiteral("busy")));
        wait(lifecycle.ready());
        QVERIFY(queue->isClosed());

        // Another user signs in: nothing of the first user's outbox goes out with the new token.
        service->clearRoutes();
        // Anna's first request is still in the log; without this the count of 0 below could not
        // hold.
        service->clearRequests();
        service->on("POST", kSaveNewCardPath,
                    FakeReply::json({{"status", "success"}, {"alreadySaved", false}}));
        signIn(lifecycle, QStringLiteral("bert"), QStringLiteral("t2"));
        wait(lifecycle.ready());
        // The route would accept a save, so an entry leaking from anna would show up as a request.
        // With nothing pending, flush() returns true.
        QVERIFY(wait(lifecycle.queue()->flush()));
        QCOMPARE(service->requests().size(), 0);

        // The first user again: the stored result goes out with the same id and the new token.
        signIn(lifecycle, QStringLiteral("anna"), QStringLiteral("t3"));
        wait(lifecycle.ready());
        QVERIFY(wait(lifecycle.queue()->flush()));
        QCOMPARE(service->requests().size(), 1);
        // An equal id proves that this is the stored entry and not a newly created one.
        QCOMPARE(jsonString(service->lastRequest()->json()["operationId"]), id);
        QCOMPARE(service->lastRequest()->header("Authorization"), QByteArray("Bearer t3"));
    }

    void queueIsNoneBetweenATokenChangeAndItsStep()
    {
        StudyQueueLifecycle lifecycle;
        signIn(lifecycle, QStringLiteral("anna"), QStringLiteral("t1"));
        wait(lifecycle.ready());
        auto first = lifecycle.queue();
        QVERIFY(first);
        // Only the global token changes here. The lifecycle has not been told, yet it must already
        // stop handing out the queue made for t1.
        setActiveAuthToken(QStringLiteral("t2"));
        QVERIFY(!lifecycle.queue());
        QVERIFY(!first->isActive()); // an old reference can queue nothing
        lifecycle.update(QStringLiteral("anna"), QStringLiteral("t2"));
        wait(lifecycle.ready());
        QVERIFY(lifecycle.queue());
        // The same user with a new token gets a new queue; the old one is closed rather than
        // switched to t2.
        QVERIFY(lifecycle.queue() != first);
        QVERIFY(first->isClosed());
    }

    void failedLoadIsRecordedAndRetried()
    {
        StudyQueueLifecycle lifecycle;
        // The failure must be in place before signIn(), because update() starts the load from
        // storage.
        platform->secure->failReads.insert(StudySaveQueue::storageKey(QStringLiteral("anna")));
        signIn(lifecycle, QStringLiteral("anna"), QStringLiteral("t1"));
        wait(lifecycle.ready());
        QVERIFY(!lifecycle.queue());
        QCOMPARE(lifecycle.error().value_or(QString()), QStringLiteral("学习记录读取失败，请重试"));
        platform->secure->failReads.clear();
        // retry() repeats the load for the user and token already given, so no second update() is
        // needed.
        lifecycle.retry();
        wait(lifecycle.ready());
        QVERIFY(lifecycle.queue());
        QVERIFY(!lifecycle.error());
    }

    void retryWithoutQueueOrFailureAndAfterDisposeDoNothing()
    {
        StudyQueueLifecycle lifecycle;
        const quint64 before = lifecycle.generation();
        lifecycle.retry();
        // An unchanged generation shows that retry() started no new step when there was neither a
        // queue nor an error.
        QCOMPARE(lifecycle.generation(), before);
        signIn(lifecycle, QStringLiteral("anna"), QStringLiteral("t1"));
        wait(lifecycle.ready());
        auto queue = lifecycle.queue();
        lifecycle.dispose();
        wait(lifecycle.ready());
        QVERIFY(queue->isClosed());
        // Disposal is final: a later update() creates no queue, though ready() still completes.
        lifecycle.update(QStringLiteral("bert"), QStringLiteral("t1"));
        wait(lifecycle.ready());
        QVERIFY(!lifecycle.queue());
    }

    void quickChangesLeaveOneQueue()
    {
        StudyQueueLifecycle lifecycle;
        for (int i = 0; i < 5; ++i)
            signIn(lifecycle, QStringLiteral("anna"), QStringLiteral("t%1").arg(i));
        // Five sign-ins, t0 to t4, are issued without waiting in between. One wait covers them
        // all, and the surviving queue must belong to the last.
        wait(lifecycle.ready());
        auto queue = lifecycle.queue();
        QVERIFY(queue);
        QCOMPARE(queue->token(), QStringLiteral("t4"));
    }
};

QTEST_MAIN(StudyQueueLifecycleTest)
#include "tst_study_queue_lifecycle.moc"
