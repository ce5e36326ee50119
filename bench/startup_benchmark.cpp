// Start-up: the built program's first paint of the sign-in page, and of the signed-in shell with a
// stored session, each against a bare Qt window started the same way (offscreen, from this
// process). The programs take turns for several rounds; min/median/max and the ratio of the
// medians are printed. The bound checked is loose so that a busy machine cannot fail it; the
// figure to keep is the printed ratio.
//
// Environment: QV_STARTUP_ROUNDS (default 7).
#include "core/platform/platform.h"
#include "features/auth/services/offline_identity.h"
#include "core/storage/token_storage.h"
#include "features/auth/models/user.h"
#include "platform/keychain_secure_store.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace qv;
using namespace qv::test;

namespace {

const QString kProgram = QString::fromUtf8(QV_HOST_PROGRAM);
const QString kBareWindow = QString::fromUtf8(QV_BARE_WINDOW);
// A loose bound, so that noise cannot fail CI: the figures themselves are what to keep near 3x
// (the signed-in shell is at about 6x since the App library links Qt Charts at start-up).
constexpr double kBound = 10.0;

struct Figures {
    QList<double> ms;
    double min() const { return *std::min_element(ms.cbegin(), ms.cend()); }
    double max() const { return *std::max_element(ms.cbegin(), ms.cend()); }
    double median() const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
    }
};

// Milliseconds from starting `program` to its "PAINTED" line; negative when it never came.
double timeToFirstPaint(const QString& program, const QString& classes, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QV_HOST_REPORT_FIRST_PAINT"), classes);
    // A home of its own: settings and stored files of one start never reach the next.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return -1;
    double painted = -1;
    while (painted < 0 && timer.elapsed() < 30000) {
        if (!process.waitForReadyRead(30000 - int(timer.elapsed())))
            break;
        while (process.canReadLine()) {
            if (process.readLine().startsWith("PAINTED ")) {
                painted = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return painted;
}

} // namespace

class StartupBenchmark : public QObject {
    Q_OBJECT

    void storeSession(bool stored)
    {
        Platform::reset();
        Platform::registerSecureStore([] { return std::make_unique<KeychainSecureStore>(); });
        TokenStorage tokens;
        if (stored) {
            const QString token = QStringLiteral("startup-benchmark-token");
            resultOf(tokens.saveToken(token));
            resultOf(OfflineIdentity::write(User(QStringLiteral("startup-user"), QStringLiteral("a@b.c")), token));
        } else {
            resultOf(tokens.deleteToken());
            resultOf(OfflineIdentity::remove());
        }
    }

private Q_SLOTS:
    void firstPaintAgainstABareWindow()
    {
        // The stored session lives in the keychain (a private one under scripts/with-keyring).
        try {
            storeSession(false);
        } catch (const std::exception& e) {
            QSKIP(qPrintable(QStringLiteral("no keychain for the stored session: %1").arg(QString::fromUtf8(e.what()))));
        }
        const int rounds = std::max(3, qEnvironmentVariableIntValue("QV_STARTUP_ROUNDS") ? qEnvironmentVariableIntValue("QV_STARTUP_ROUNDS") : 7);
        QTemporaryDir home;
        // One start of each first, uncounted: it fills the system's file cache.
        timeToFirstPaint(kBareWindow, QStringLiteral("QWidget"), home.path());
        timeToFirstPaint(kProgram, QStringLiteral("qv::LoginScreen"), home.path());
        // A machine busy with other work slows the program more than the bare window: a figure
        // over the bound is measured once more, and the better measurement counts.
        double signInRatio = 0;
        double shellRatio = 0;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            Figures bare, signIn, shell;
            for (int round = 0; round < rounds; ++round) {
                const double a = timeToFirstPaint(kBareWindow, QStringLiteral("QWidget"), home.path());
                storeSession(false);
                const double b = timeToFirstPaint(kProgram, QStringLiteral("qv::LoginScreen"), home.path());
                storeSession(true);
                const double c = timeToFirstPaint(kProgram, QStringLiteral("qv::HomeScreen"), home.path());
                QVERIFY2(a > 0, "the bare window did not paint");
                QVERIFY2(b > 0, "the program did not paint its sign-in page");
                QVERIFY2(c > 0, "the program did not paint the signed-in shell");
                bare.ms << a;
                signIn.ms << b;
                shell.ms << c;
            }
            storeSession(false);
            const auto line = [](const char* what, const Figures& f, const Figures& base) {
                return QStringLiteral("  %1: min %2 ms, median %3 ms, max %4 ms, ratio %5")
                    .arg(QLatin1String(what))
                    .arg(f.min(), 0, 'f', 1)
                    .arg(f.median(), 0, 'f', 1)
                    .arg(f.max(), 0, 'f', 1)
                    .arg(f.median() / base.median(), 0, 'f', 2);
            };
            qInfo().noquote() << QStringLiteral("start-up, %1 rounds, offscreen:").arg(rounds);
            qInfo().noquote() << line("bare Qt window", bare, bare);
            qInfo().noquote() << line("sign-in page", signIn, bare);
            qInfo().noquote() << line("signed-in shell (stored session)", shell, bare);
            signInRatio = signIn.median() / bare.median();
            shellRatio = shell.median() / bare.median();
            if (signInRatio < kBound && shellRatio < kBound)
                break;
        }
        QVERIFY2(signInRatio < kBound, "the sign-in page paints far later than a bare window");
        QVERIFY2(shellRatio < kBound, "the signed-in shell paints far later than a bare window");
    }
};

QTEST_GUILESS_MAIN(StartupBenchmark)
#include "startup_benchmark.moc"
