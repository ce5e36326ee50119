// A test that crashes ends at once with its report, rather than holding the suite: QtTest's
// crash handler would otherwise have a debugger print every frame of an overflowed stack.
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

// Deep enough to overflow any stack, in small frames (a long stack is what a debugger walks
// slowly); the guard only keeps the compiler from folding it.
int deeper(volatile int* depth)
{
    volatile char frame[8];
    frame[0] = char(*depth);
    if (++*depth < 0)
        return 0;
    return deeper(depth) + frame[0];
}

} // namespace

class CrashReportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Run only as the child of the case below.
    void overflowTheStack()
    {
        if (qEnvironmentVariableIsEmpty("QV_OVERFLOW_CHILD"))
            QSKIP("the child of aStackOverflowEndsFast");
        volatile int depth = 0;
        QVERIFY(deeper(&depth) != 0);
    }

    // With the environment the tests run in.
    void aStackOverflowEndsFast()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QV_OVERFLOW_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("overflowTheStack")});
        QVERIFY(child.waitForStarted());
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the crashed test was still running after 60 s");
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        qInfo("the crashed test ended after %lld ms", qint64(clock.elapsed()));
    }
};

QTEST_GUILESS_MAIN(CrashReportTest)
#include "tst_crash_report.moc"
