// The Quillavern program as a whole, and the App library's entry driven without it.
#include "main_window.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/platform/host_plugins.h"
#include "core/platform/platform.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>

extern "C" int quillavernAppEntry(QMainWindow* window, const qv::HostPlugins* plugins);

using namespace qv;

namespace {

const QString program = QString::fromUtf8(QV_HOST_PROGRAM);

// The runtime directory the started programs see: one of the test's own, so that a program the
// developer runs meanwhile is neither disturbed nor mistaken for the one under test.
QString g_runtimeDirectory;

QProcessEnvironment programEnvironment(int closeAfterMs)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QV_HOST_EXIT_AFTER_MS"), QString::number(closeAfterMs));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_runtimeDirectory);
    return env;
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString errors;
};

Run runProgram(const QString& path, int closeAfterMs, int waitMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(programEnvironment(closeAfterMs));
    process.start(path, {});
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    run.finished = process.waitForFinished(waitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the program says once when it runs as root.
const QLatin1String rootSandboxLine("Quillavern: running as root, so the web engine runs without its sandbox");

// The program's complaints, without the note that it runs as root.
QString complaints(QString errors)
{
    QStringList lines = errors.split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return line.startsWith(rootSandboxLine); });
    return lines.join(QLatin1Char('\n'));
}

// The program alone in a directory of its own, beside whatever the case puts there.
QString lonelyProgram(const QTemporaryDir& dir)
{
    const QString copy = dir.filePath(QFileInfo(program).fileName());
    return QFile::copy(program, copy) ? copy : QString();
}

class FailingSecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        co_await yieldOnce();
        throw std::runtime_error("keychain read failed: access denied");
    }
    QCoro::Task<void> write(QString, QString) override { throw std::runtime_error("keychain write failed"); co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

class FailingPreferences : public PreferencesStore {
public:
    std::optional<QString> value(const QString&) const override { return std::nullopt; }
    void setValue(const QString&, const QString&) override { throw std::runtime_error("preferences write failed"); }
    void remove(const QString&) override {}
};

} // namespace

class TestHostProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Platform::reset();
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        g_runtimeDirectory = m_runtime->path();
    }
    void cleanup()
    {
        Platform::reset();
        m_runtime.reset();
    }

    void programStartsAndEndsWhenItsWindowCloses() { runsUntilItsWindowCloses(); }

    void startUpLeavesTheWebEngineUnloaded()
    {
        QVERIFY2(QFileInfo::exists(program), qPrintable(QStringLiteral("build the Quillavern target: %1").arg(program)));
        QProcess process;
        process.setProcessEnvironment(programEnvironment(1500));
        process.start(program, {});
        QVERIFY(process.waitForStarted(10000));
        // Still up with its window open...
        QVERIFY(!process.waitForFinished(700));
#if defined(Q_OS_LINUX)
        // ...without the web engine or the sound libraries: they are loaded when a page first
        // needs a web view or a player.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(!loaded.contains("WebEngine"));
        QVERIFY(!loaded.contains("Multimedia"));
#endif
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(QString::fromUtf8(process.readAllStandardError())));
    }

    void secondStartBringsTheRunningWindowForward()
    {
        QVERIFY2(QFileInfo::exists(program), qPrintable(QStringLiteral("build the Quillavern target: %1").arg(program)));
        QProcess first;
        first.setProcessEnvironment(programEnvironment(60000));
        first.start(program, {});
        QVERIFY(first.waitForStarted(10000));
        const QString dir = QDir(g_runtimeDirectory).filePath(QStringLiteral("Quillavern"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("instance.socket"))), 20000);
        // The lock and the socket are the user's alone.
        QCOMPARE(QFileInfo(dir).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // A second start would stay for a minute if it ran; it hands over and ends at once.
        const Run second = runProgram(program, 60000, 20000);
        QVERIFY2(second.finished, "the second start must end by itself");
        QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
        QCOMPARE(first.state(), QProcess::Running);
        QString firstErrors;
        QTRY_VERIFY_WITH_TIMEOUT((firstErrors += QString::fromUtf8(first.readAllStandardError()),
                                  firstErrors.contains(QLatin1String("a second start was sent to this window"))),
                                 10000);

        // After a crash (lock and socket left behind) the next start runs as the one program.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        runsUntilItsWindowCloses();
    }

    void programWithoutItsAppFails_data()
    {
        QTest::addColumn<QString>("library"); // what lies beside the program under the App library's name
        QTest::addColumn<QString>("message");
        QTest::newRow("no library") << QString() << QStringLiteral("cannot load the App library");
        QTest::newRow("not a library") << QStringLiteral("garbage") << QStringLiteral("cannot load the App library");
        QTest::newRow("no entry") << QStringLiteral("zlib") << QStringLiteral("has no entry quillavernAppEntry");
    }
    void programWithoutItsAppFails()
    {
        QFETCH(QString, library);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString copy = lonelyProgram(dir);
        QVERIFY(!copy.isEmpty());
        const QString target = dir.filePath(QFileInfo(appLibrary()).fileName());
        if (library == QLatin1String("garbage")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a shared library");
        } else if (library == QLatin1String("zlib")) {
            // A real shared library, loadable, without the entry.
            const QString zlib = zlibPath();
            if (zlib.isEmpty())
                QSKIP("zlib not found");
            QVERIFY(QFile::copy(zlib, target));
        }
        const Run run = runProgram(copy, 5000);
        QVERIFY2(run.finished, "the program must end by itself");
        QVERIFY2(run.exitCode != 0, qPrintable(run.errors));
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    }

    void entryInstallsTheAppWithDoubles()
    {
        // No host: the App's entry with in-memory facilities, in the host's window.
        auto prefs = std::make_shared<QMap<QString, QString>>();
        auto opened = std::make_shared<QList<QUrl>>();
        HostPlugins plugins;
        plugins.preferences = [prefs] { return std::make_unique<test::MemoryPreferences>(prefs); };
        plugins.urlLauncher = [opened] { return std::make_unique<test::RecordingUrlLauncher>(opened); };
        plugins.secureStore = [] {
            return std::make_unique<test::MemorySecureStore>(std::make_shared<test::MemorySecureStore::Data>());
        };
        plugins.fileSelector = [] { return nullptr; };
        plugins.audioPlayer = [] { return nullptr; };

        MainWindow window;
        QCOMPARE(quillavernAppEntry(&window, &plugins), 0);
        QVERIFY(window.centralWidget());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window keeps the size it opened with, whatever the App's content would like.
        QCOMPARE(window.size(), MainWindow::defaultSize);

        Platform::preferences().setValue(QStringLiteral("desktop_zoom_percent"), QStringLiteral("125"));
        QCOMPARE(prefs->value(QStringLiteral("desktop_zoom_percent")), QStringLiteral("125"));
        QVERIFY(test::resultOf(Platform::urlLauncher().openUrl(QUrl(QStringLiteral("https://example.org/")))));
        QCOMPARE(opened->size(), 1);
        QCOMPARE(test::resultOf(Platform::secureStore().read(test::kTokenKey)), std::nullopt);
    }

    void failedRegistrationsAreReportedAndSkipped()
    {
        auto prefs = std::make_shared<QMap<QString, QString>>();
        HostPlugins plugins;
        plugins.secureStore = []() -> std::unique_ptr<SecureStore> { throw std::runtime_error("no keychain here"); };
        plugins.preferences = [prefs] { return std::make_unique<test::MemoryPreferences>(prefs); };
        plugins.audioPlayer = []() -> std::unique_ptr<AudioPlayer> { throw 42; };
        // The URL launcher and the file selector are missing altogether.

        QTest::ignoreMessage(QtWarningMsg, "Quillavern: the host has no file selector");
        QTest::ignoreMessage(QtWarningMsg, "Quillavern: the host has no URL launcher");
        QMainWindow window;
        QCOMPARE(quillavernAppEntry(&window, &plugins), 0);
        QVERIFY(window.centralWidget());

        // What registered works; what is missing or fails is a StateError for its user, nothing worse.
        Platform::preferences().setValue(QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(prefs->value(QStringLiteral("k")), QStringLiteral("v"));
        QVERIFY_THROWS_EXCEPTION(StateError, Platform::urlLauncher());
        QVERIFY_THROWS_EXCEPTION(StateError, Platform::fileSelector());
        QTest::ignoreMessage(QtWarningMsg, "Quillavern: the secure store could not be created: no keychain here");
        QVERIFY_THROWS_EXCEPTION(StateError, Platform::secureStore());
        QTest::ignoreMessage(QtWarningMsg, "Quillavern: the audio player could not be created: unknown failure");
        QVERIFY_THROWS_EXCEPTION(StateError, Platform::createAudioPlayer());
    }

    void hostFailuresReachTheAppAsStateErrors()
    {
        HostPlugins plugins;
        plugins.secureStore = [] { return std::make_unique<FailingSecureStore>(); };
        plugins.preferences = [] { return std::make_unique<FailingPreferences>(); };
        QMainWindow window;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Quillavern: the host has no ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Quillavern: the host has no ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Quillavern: the host has no ")));
        QCOMPARE(quillavernAppEntry(&window, &plugins), 0);

        try {
            test::resultOf(Platform::secureStore().read(test::kTokenKey));
            QFAIL("the read must fail");
        } catch (const StateError& e) {
            QCOMPARE(e.text(), QStringLiteral("keychain read failed: access denied"));
        }
        QVERIFY_THROWS_EXCEPTION(StateError, test::resultOf(Platform::secureStore().write(QStringLiteral("k"), QStringLiteral("v"))));
        QVERIFY_THROWS_EXCEPTION(StateError, Platform::preferences().setValue(QStringLiteral("k"), QStringLiteral("v")));
    }

    void entryWithoutFacilitiesStillStarts()
    {
        QTest::ignoreMessage(QtWarningMsg, "Quillavern: the host handed over no facilities");
        QMainWindow window;
        QCOMPARE(quillavernAppEntry(&window, nullptr), 0);
        QVERIFY(window.centralWidget());
        QVERIFY(!Platform::hasSecureStore());

        QTest::ignoreMessage(QtCriticalMsg, "Quillavern: the App needs a window");
        QVERIFY(quillavernAppEntry(nullptr, nullptr) != 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;

    // A start of the program stays up with its window open, and ends well once the window closed.
    static void runsUntilItsWindowCloses()
    {
        QVERIFY2(QFileInfo::exists(program), qPrintable(QStringLiteral("build the Quillavern target: %1").arg(program)));
        QProcess process;
        process.setProcessEnvironment(programEnvironment(1500));
        process.start(program, {});
        QVERIFY(process.waitForStarted(10000));
        // Still up with its window open...
        QVERIFY(!process.waitForFinished(700));
#if defined(Q_OS_LINUX)
        // ...without the web engine or the sound libraries: they are loaded when a page first
        // needs a web view or a player.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(!loaded.contains("WebEngine"));
        QVERIFY(!loaded.contains("Multimedia"));
#endif
        // ...and gone once the window has closed.
        QVERIFY(process.waitForFinished(30000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(errors));
        QVERIFY2(!complaints(errors).contains(QLatin1String("Quillavern:")), qPrintable(errors));
        // As root it says once that the web engine will run without its sandbox; as anyone else, never.
        QCOMPARE(errors.count(rootSandboxLine), ::geteuid() == 0 ? 1 : 0);
    }

    static QString appLibrary()
    {
        return QDir(QFileInfo(program).absolutePath()).filePath(QStringLiteral("libQuillavernApp.so"));
    }

    static QString zlibPath()
    {
        QLibrary zlib(QStringLiteral("z"), 1);
        void* symbol = reinterpret_cast<void*>(zlib.resolve("zlibVersion"));
        Dl_info info{};
        if (!symbol || !dladdr(symbol, &info) || !info.dli_fname)
            return {};
        return QFile::decodeName(info.dli_fname);
    }
};

QTEST_MAIN(TestHostProgram)
#include "tst_host_program.moc"
