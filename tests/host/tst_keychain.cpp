// Drives the real keychain: the Secret Service that scripts/with-keyring starts on a private bus.
#include "platform/keychain_secure_store.h"

#include "support/run_task.h"

#include <QProcess>
#include <QThread>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest>

#include <stdexcept>

using namespace qv;

namespace {

} // namespace

// A failure of the keychain fails the case instead of escaping Qt Test.
#define QV_KEYCHAIN_CASE(...)                                                                                          \
    try {                                                                                                              \
        __VA_ARGS__                                                                                                    \
    } catch (const std::exception& e) {                                                                                \
        QFAIL(e.what());                                                                                               \
    }

// Checks KeychainSecureStore against a live keychain, through whole round trips of write, read and
// remove. One probe round trip runs first and decides whether the cases run at all. All cases
// share one store and take their entry names from key(), which also records them, so the end of
// the run can delete whatever a case left behind. QV_KEYCHAIN_CASE wraps the case bodies, turning
// an exception from the store into an ordinary test failure.
class TestKeychain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the cases and runs none of them if it fails or skips, so the
    // cases need no check of their own that a keychain is there.
    void initTestCase()
    {
        // The exception thrown for a wrong read-back takes the same path as one from the store
        // itself. Both end in the choice between failure and skip below.
        try {
            // A write that reads back and goes away shows a working keychain.
            const QString k = key(QStringLiteral("probe"));
            test::resultOf(m_store.write(k, QStringLiteral("probe")));
            if (test::resultOf(m_store.read(k)) != QStringLiteral("probe"))
                throw std::runtime_error("the probe entry did not read back");
            test::resultOf(m_store.remove(k));
            // Set only after the whole round trip, removal included, because cleanupTestCase takes
            // it as leave to delete entries.
            m_available = true;
        } catch (const std::exception& e) {
            const QString reason = QString::fromUtf8(e.what());
            // With this variable set, a keychain that does not work is a failure. Without it the
            // run is skipped, so a machine with no Secret Service does not report an error.
            if (qEnvironmentVariableIsSet("QV_KEYRING_READY"))
                QFAIL(qPrintable(QStringLiteral("the keyring was started, yet the keychain does not work: %1").arg(reason)));
            QSKIP(qPrintable(QStringLiteral("no Secret Service on the session bus (run under scripts/with-keyring): %1").arg(reason)));
        }
    }

    void cleanupTestCase()
    {
        // This also runs after a failed or skipped probe, when each delete would only fail again.
        if (!m_available)
            return;
        // The list also holds names whose entries are already gone, which is harmless since
        // removing an absent entry succeeds. Errors are caught per entry, so one failed delete
        // does not keep the rest from being tried.
        for (const QString& k : std::as_const(m_written)) {
            try {
                test::resultOf(m_store.remove(k));
            } catch (const std::exception& e) {
                qWarning("could not delete a test entry: %s", e.what());
            }
        }
    }

    // The first read finds nothing because the name carries this run's id. An absent entry reads
    // as nullopt, which is distinct from an empty string, and a second write replaces the first
    // value.
    void entryLifecycle()
    {
        QV_KEYCHAIN_CASE({
            const QString k = key(QStringLiteral("token"));
            QCOMPARE(test::resultOf(m_store.read(k)), std::nullopt);

            test::resultOf(m_store.write(k, QStringLiteral("first")));
            QCOMPARE(test::resultOf(m_store.read(k)), std::optional<QString>(QStringLiteral("first")));

            test::resultOf(m_store.write(k, QStringLiteral("second")));
            QCOMPARE(test::resultOf(m_store.read(k)), std::optional<QString>(QStringLiteral("second")));

            test::resultOf(m_store.remove(k));
            QCOMPARE(test::resultOf(m_store.read(k)), std::nullopt);
            // Deleting what is no longer there, or never was, succeeds.
            test::resultOf(m_store.remove(k));
            test::resultOf(m_store.remove(key(QStringLiteral("never-written"))));
        })
    }

    void valuesKeepTheirText_data()
    {
        // The rows cover quotes, backslashes and separators, characters beyond Latin-1 including
        // one that takes two UTF-16 units, and a value of 8192 characters.
        QTest::addColumn<QString>("value");
        QTest::newRow("record") << QStringLiteral("{\"email\":\"a@b.example\",\"password\":\"p\\\"w ,;=\",\"auto\":true}");
        QTest::newRow("unicode") << QStringLiteral("学习 Ärger naïve 🎧");
        QTest::newRow("long") << QString(8192, u'x');
    }
    void valuesKeepTheirText()
    {
        QFETCH(QString, value);
        // The row's tag becomes part of the entry name, as in "value-unicode", so no row can read
        // back what another wrote.
        QV_KEYCHAIN_CASE({
            const QString k = key(QStringLiteral("value-%1").arg(QLatin1String(QTest::currentDataTag())));
            test::resultOf(m_store.write(k, value));
            QCOMPARE(test::resultOf(m_store.read(k)), std::optional<QString>(value));
        })
    }

    // The exchange with the keychain goes on while the caller's thread is busy (the program draws
    // its first frame while the stored token is read), and the caller resumes on its own thread.
    void readGoesOnWhileTheCallerIsBusy()
    {
        QV_KEYCHAIN_CASE({
            const QString k = key(QStringLiteral("busy"));
            test::resultOf(m_store.write(k, QStringLiteral("kept")));
            std::optional<QString> read;
            QThread* resumedOn = nullptr;
            bool done = false;
            auto reading = [](KeychainSecureStore& store, QString k, std::optional<QString>& read, QThread*& resumedOn,
                              bool& done) -> QCoro::Task<void> {
                // A QCoro task starts running when it is called, so the read is already under way
                // before the caller goes to sleep. The name is passed by value and lives in the
                // coroutine's own frame.
                read = co_await store.read(k);
                resumedOn = QThread::currentThread();
                done = true;
            };
            auto task = reading(m_store, k, read, resumedOn, done);
            // Busy, and no event handled here meanwhile.
            QThread::msleep(1500);
            // Only the hand-back to this thread is left.
            for (int turn = 0; turn < 4 && !done; ++turn)
                QCoreApplication::processEvents();
            QVERIFY(done);
            QCOMPARE(read, std::optional<QString>(QStringLiteral("kept")));
            QCOMPARE(resumedOn, QThread::currentThread());
        })
    }

    void entriesLiveInTheSecretServiceUnderTheAppsService()
    {
        // The Secret Service itself holds the entry, under the app's one service name.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
        if (tool.isEmpty())
            QSKIP("secret-tool is not installed");
        // The lookup below spells the service name out, so it finds the entry only if the store
        // uses that very name.
        QCOMPARE(m_store.service(), QStringLiteral("Quillavern"));
        QV_KEYCHAIN_CASE({
            const QString k = key(QStringLiteral("visible"));
            const QString secret = QUuid::createUuid().toString(QUuid::WithoutBraces);
            test::resultOf(m_store.write(k, secret));

            QProcess lookup;
            lookup.start(tool, {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Quillavern"),
                                QStringLiteral("user"), k});
            QVERIFY(lookup.waitForFinished(10000));
            QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(), secret);
        })
    }

private:
    QString key(const QString& name)
    {
        // Both places are filled in one call, so a percent sign in the name is not taken for a
        // place marker. The name "token" gives "qv-test-", the run's id, then "-token".
        const QString k = QStringLiteral("qv-test-%1-%2").arg(m_run, name);
        // The name is noted before anything is written under it, so an entry is cleaned up even if
        // its case stops halfway. Asking for the same name twice records it once.
        if (!m_written.contains(k))
            m_written.append(k);
        return k;
    }

    KeychainSecureStore m_store;
    // A fresh id for each run keeps its entries apart from those of other runs and of the app,
    // whose service name the store shares.
    const QString m_run = QUuid::createUuid().toString(QUuid::Id128);
    QStringList m_written;
    bool m_available = false;
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
