// A process that has queued card results is killed before they are sent; the next process, with
// the same durable store, sends every result exactly once and in order.
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "features/study/services/study_save_queue.h"
#include "support/fake_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace qv;
using namespace qv::test;

namespace {

// User and token are the same in both processes, so the second queue is opened for the same owner
// as the first.
const QString kUser = QStringLiteral("crash-user");
const QString kToken = QStringLiteral("crash-token");
const int kResults = 6;

// The 19 fixed characters and five padded decimal digits give a 24-character id: hexId(3) ends in
// "00003". The length holds for 0 to 99999.
QString hexId(int n)
{
    return QStringLiteral("65a1b2c3d4e5f607182%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Run once in each process. The store objects differ, but all of them work on `dir`, so that
// directory is what carries the queue past the kill.
void useStore(const QString& dir)
{
    Platform::reset();
    Platform::registerSecureStore([dir] { return std::make_unique<FileSecureStore>(dir); });
    setActiveAuthToken(kToken);
    setActiveUserId(kUser);
}

// Takes the shared pointer by value, so the coroutine keeps the queue alive while it is suspended.
QCoro::Task<void> childWork(std::shared_ptr<StudySaveQueue> queue)
{
    co_await queue->start();
    for (int i = 0; i < kResults; ++i) {
        const QString id = co_await queue->enqueue(hexId(i), hexId(100), hexId(200));
        std::printf("%s\n", qPrintable(id));
        // Output to a pipe is buffered, and SIGKILL leaves no chance to write it out later, so
        // each line is flushed at once.
        std::fflush(stdout);
    }
    // Printed only after the last enqueue has returned an id, so the parent may kill the child as
    // soon as it reads this.
    std::printf("READY\n");
    std::fflush(stdout);
}

// The child: queue results against a service that never answers, then wait to be killed.
int runChild()
{
    useStore(qEnvironmentVariable("QV_CRASH_STORE"));
    mutableConfig().baseUrl = QUrl(qEnvironmentVariable("QV_CRASH_BASE"));
    auto queue = StudySaveQueue::create([] { return true; }, kToken, kUser);
    // The work runs inside the event loop started below, which keeps the process alive after
    // "READY" until the parent ends it.
    fireAndForget(childWork(queue), "crash child");
    return QCoreApplication::exec();
}

} // namespace

class SaveQueueCrashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedBeforeSendingThenSentExactlyOnce()
    {
        QTemporaryDir storeDir;
        FakeService service;
        // Without an answer no result can be confirmed, so all of them are still pending at the
        // kill.
        service.on("POST", kSaveNewCardPath, FakeReply::neverAnswer());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_CRASH_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QV_CRASH_STORE"), storeDir.path());
        env.insert(QStringLiteral("QV_CRASH_BASE"), service.baseUrl().toString());
        child.setProcessEnvironment(env);
        // The test starts its own executable again. The QV_CRASH_CHILD variable makes main() take
        // the child's path there.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QStringList ids;
        QDeadlineTimer deadline(20000);
        while (!ids.contains(QStringLiteral("READY")) && !deadline.hasExpired()) {
            child.waitForReadyRead(100);
            QCoreApplication::processEvents(); // the fake service answers from this loop
            // Takes complete lines only, so an id that has arrived in part stays in the buffer
            // until the rest follows.
            while (child.canReadLine())
                ids << QString::fromUtf8(child.readLine()).trimmed();
        }
        QVERIFY2(ids.contains(QStringLiteral("READY")), "the child did not queue its results");
        ids.removeAll(QStringLiteral("READY"));
        QCOMPARE(ids.size(), kResults);
        ::kill(pid_t(child.processId()), SIGKILL);
        // The child must be gone before the second queue opens the same store.
        QVERIFY(child.waitForFinished(5000));

        // The next process: same store, same address, and now the service confirms.
        service.clearRoutes();
        QStringList confirmed;
        // Notes each operation id at its first arrival and so records the order. A repeated id
        // would not show in this list, which is why the requests are counted separately below.
        service.on("POST", kSaveNewCardPath, [&](const FakeRequest& r) {
            const QString id = jsonString(r.json()["operationId"]);
            const bool again = confirmed.contains(id);
            if (!again)
                confirmed << id;
            return FakeReply::json({{"status", "success"}, {"alreadySaved", again}});
        });
        useStore(storeDir.path());
        mutableConfig().baseUrl = service.baseUrl();
        auto queue = StudySaveQueue::create([] { return true; }, kToken, kUser);
        // This queue was given no results of its own, so whatever it sends must come from the
        // store.
        QVERIFY(resultOf(queue->flush()));
        QCOMPARE(confirmed, ids); // every result, in the order it was queued
        int sends = 0;
        for (const FakeRequest& r : service.requests())
            sends += r.path == kSaveNewCardPath;
        QCOMPARE(sends, kResults); // each once by this process
        QCOMPARE(queue->pendingCount(), 0);
        // Waits for the close while the service and the directory still exist.
        resultOf(queue->close());
    }
};

// Written by hand because one program plays both roles. The child's branch comes before the test
// runs, or each child would start another child.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QV_CRASH_CHILD"))
        return runChild();
    SaveQueueCrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_queue_crash.moc"
