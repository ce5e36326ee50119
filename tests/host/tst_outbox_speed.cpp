// The study outbox drains a long backlog quickly on the real keychain: 1 000 stored results in
// well under the flush's wait, each sent once, the store empty at the end. The same on the
// file-backed store of the tests, for comparison.
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "features/study/page/services/study_save_queue.h"
#include "platform/keychain_secure_store.h"
#include "support/fake_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kUser = QStringLiteral("speed-user");
const QString kToken = QStringLiteral("speed-token");
constexpr int kResults = 1000;

// Builds the backlog as a JSON array of entries that differ only in operation and card, so each
// one counts as a separate result.
Json storedOutbox()
{
    Json entries = Json::array();
    for (int n = 0; n < kResults; ++n) {
        Json entry = Json::object();
        // The number is padded with zeros to 48 digits, so 7 becomes 47 zeros and a 7. The ids are
        // therefore unique and of equal length.
        entry["operationId"] = toStd(QStringLiteral("%1").arg(n, 48, 10, QLatin1Char('0')));
        entry["taskId"] = "65a1b2c3d4e5f60718900001";
        entry["moduleElementId"] = "65a1b2c3d4e5f60718900000";
        // Eighteen fixed characters and six digits make 24, the length of the other ids. Entry 42
        // ends in 000042.
        entry["cardId"] = toStd(QStringLiteral("65a1b2c3d4e5f60718%1").arg(n, 6, 10, QLatin1Char('0')));
        entry["action"] = "learned";
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

// Times how long StudySaveQueue takes to send a backlog that was in the secure store before the
// queue existed. Each row registers its own store, writes the backlog there, then flushes the
// queue against a local fake service that counts what arrives. The counts, the elapsed time and
// what is left in the store are checked after the queue has closed.
class OutboxSpeedTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;

private Q_SLOTS:
    // Runs after each row, also one that stopped early, so the next starts without this one's
    // session, store or server address.
    void cleanup()
    {
        setActiveAuthToken({});
        setActiveUserId({});
        Platform::reset();
        resetConfig();
    }

    void thousandStoredResultsDrainQuickly_data()
    {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("keychain") << true;
        QTest::newRow("file-backed") << false;
    }

    void thousandStoredResultsDrainQuickly()
    {
        QFETCH(bool, keychain);
        // The process id keeps these entries apart from the app's own and from a parallel run.
        const QString service = QStringLiteral("QuillavernOutboxSpeed-%1").arg(QCoreApplication::applicationPid());
        const QString folder = m_files.path();
        Platform::reset();
        if (keychain)
            Platform::registerSecureStore([service] { return std::make_unique<KeychainSecureStore>(service); });
        else
            Platform::registerSecureStore([folder] { return std::make_unique<FileSecureStore>(folder); });
        FakeService fake;
        QSet<QString> received;
        int sends = 0;
        // Requests and distinct ids are counted separately. One result sent twice would give 1001
        // sends but still 1000 ids.
        fake.on("POST", QStringLiteral("/api/v1/study/save-new-card"), [&](const FakeRequest& r) {
            ++sends;
            const QString id = jsonString(r.json()["operationId"]);
            const bool again = received.contains(id);
            received.insert(id);
            return FakeReply::json({{"status", "success"}, {"alreadySaved", again}});
        });
        mutableConfig().baseUrl = fake.baseUrl();
        setActiveAuthToken(kToken);
        setActiveUserId(kUser);
        const QString key = StudySaveQueue::storageKey(kUser);
        try {
            // The backlog must be stored before the queue is created, under the key of the same
            // user. This is also the first use of the store, so an unusable one skips the row
            // here.
            resultOf(Platform::secureStore().write(key, fromStd(storedOutbox().dump())));
        } catch (const std::exception& e) {
            QSKIP(qPrintable(QStringLiteral("no secure store here (run under scripts/with-keyring): %1")
                                 .arg(QString::fromUtf8(e.what()))));
        }

        auto queue = StudySaveQueue::create([] { return true; }, kToken, kUser);
        QElapsedTimer timer;
        timer.start();
        // The wait is far longer than the 10 seconds allowed below, so a slow drain is still
        // measured and reported with its time.
        QVERIFY(resultOf(queue->flush(), 60s));
        // Taken before close, so that closing the queue does not count.
        const qint64 elapsed = timer.elapsed();
        resultOf(queue->close());
        qInfo().noquote() << QStringLiteral("%1 stored results drained in %2 ms (%3 store)")
                                 .arg(kResults)
                                 .arg(elapsed)
                                 .arg(QLatin1String(keychain ? "keychain" : "file-backed"));
        QCOMPARE(received.size(), kResults);
        QCOMPARE(sends, kResults);
        QVERIFY2(elapsed < 10000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        // A drained outbox is stored as an empty array. A missing entry would give an empty string
        // and fail the comparison.
        const std::optional<QString> left = resultOf(Platform::secureStore().read(key));
        QCOMPARE(left.value_or(QString()), QStringLiteral("[]"));
        resultOf(Platform::secureStore().remove(key));
    }
};

QTEST_GUILESS_MAIN(OutboxSpeedTest)
#include "tst_outbox_speed.moc"
