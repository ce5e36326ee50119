// Start-up: the built program against a bare Qt window started the same way, the programs taking
// turns for several rounds; min/median/max and the ratios of the medians are printed. The bounds
// checked are loose so that a busy machine cannot fail them; the figures to keep are the printed ones.
//
// Offscreen: the first paint of the sign-in page and of the signed-in shell with a stored session,
// as the programs report it themselves, against a blank window that ends at its first paint.
//
// On a display: an Xvfb server of the benchmark's own (xcb), watched from outside by reading its
// root window in a loop. "Painted" is the first frame showing more than one colour besides the
// empty screen's; "settled" the last new frame before 1.5 s without one (a frame seen before, such
// as a blinking text cursor's, is no change). The yardstick is a window with one label that stays
// open; the resident memory is taken once the program has settled. The home page with the day's
// figures needs a service the program can reach: this build's demo service, when the build carries
// its settings (as scripts/test configures it); else those rows are skipped with the reason.
//
// Environment: QV_STARTUP_ROUNDS (default 7).
#include "core/platform/platform.h"
#include "features/auth/services/offline_identity.h"
#include "core/storage/token_storage.h"
#include "features/auth/models/user.h"
#include "platform/keychain_secure_store.h"
#include "screen_watch.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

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

QProcessEnvironment programEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home of its own: settings and stored files of one start never reach the next.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    return env;
}

// Milliseconds from starting `program` to its "PAINTED" line; negative when it never came.
double timeToFirstPaint(const QString& program, const QString& classes, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = programEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QV_HOST_REPORT_FIRST_PAINT"), classes);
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


// Ends `process`: asked first, then killed.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// An Xvfb server of the benchmark's own, on a display number that the server finds free; it ends
// with this object.
class OwnDisplay {
public:
    OwnDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_error = QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
            return;
        }
        // -displayfd: the server writes the number it took to our end of its standard output.
        // -br: a black root window, the empty screen's one colour.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-br"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        QElapsedTimer timer;
        timer.start();
        while (!number.contains('\n') && timer.elapsed() < 10000 && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.contains('\n')) {
            m_error = QStringLiteral("Xvfb did not start: %1").arg(QString::fromUtf8(m_server.readAllStandardError()));
            return;
        }
        m_name = QByteArray(":") + number.trimmed();
    }

    ~OwnDisplay()
    {
        endProcess(m_server);
    }

    // ":N", empty when the server did not start (then error() says why).
    QByteArray name() const { return m_name; }
    QString error() const { return m_error; }

private:
    QProcess m_server;
    QByteArray m_name;
    QString m_error;
};

// A start seen on the display; negative figures when the program never painted.
struct Sighting {
    double painted = -1;
    double settled = -1;
    double residentMb = -1;
    bool glDriver = false; // the system's GL driver was loaded
};

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double residentMb(qint64 pid)
{
    for (const QByteArray& line : procFile(pid, "status").split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts `program` on `display` and watches the screen until it has settled.
Sighting watchStart(qv::bench::ScreenWatch& watch, const QByteArray& display, const QString& program,
                    const QStringList& arguments, const QString& home)
{
    // The previous program's window is gone first.
    QElapsedTimer timer;
    timer.start();
    while (!watch.empty() && timer.elapsed() < 5000)
        QTest::qWait(10);
    QProcess process;
    QProcessEnvironment env = programEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watch.begin(qv::bench::ScreenWatch::Clock::now());
    process.start(program, arguments);
    Sighting sighting;
    if (!process.waitForStarted(10000))
        return sighting;
    timer.restart();
    while (timer.elapsed() < 30000 && process.state() == QProcess::Running
           && !(watch.paintedMs() && watch.quietMs() >= 1500))
        QTest::qWait(10);
    if (const std::optional<double> painted = watch.paintedMs()) {
        sighting.painted = *painted;
        sighting.settled = watch.lastChangeMs();
    }
    sighting.residentMb = residentMb(process.processId());
    // Mesa's drivers are the *_dri.so modules (llvmpipe's is swrast_dri.so).
    sighting.glDriver = procFile(process.processId(), "maps").contains("_dri.so");
    endProcess(process);
    return sighting;
}

// This build's demo service on the port of this build's service address, with its sample account
// signed in; ends with this object. The build must carry the demo service's settings (scripts/test
// configures it so): an https address on this machine and the certificate the service makes.
class DemoService {
public:
    DemoService()
    {
        const QUrl address(QString::fromUtf8(QV_BUILD_SERVICE_URL));
        const QFileInfo certificate(QString::fromUtf8(QV_BUILD_SERVICE_CERT));
        const bool local = address.host() == QStringLiteral("127.0.0.1") || address.host() == QStringLiteral("localhost");
        if (address.scheme() != QStringLiteral("https") || !local || address.port() <= 0
            || certificate.fileName() != QStringLiteral("service-cert.pem")) {
            m_error = QStringLiteral("this build has not the demo service's settings (QV_SERVICE_BASE_URL %1, "
                                     "QV_TRUSTED_SERVICE_CERT %2; configure it as scripts/test does)")
                          .arg(address.toString(), certificate.filePath());
            return;
        }
        m_address = address;
        m_certificate = certificate.absoluteFilePath();
        // Another run (the real-path test of some build) may hold the port for a while.
        QElapsedTimer waited;
        waited.start();
        QByteArray out = start(certificate.absolutePath());
        while (!out.contains("\nListening") && waited.elapsed() < 60000) {
            QTest::qWait(1000);
            out = start(certificate.absolutePath());
        }
        if (!out.contains("\nListening")) {
            m_error = QStringLiteral("the demo service did not start on port %1 (taken?)").arg(address.port());
            return;
        }
        QString email, password;
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("  demo account:"))
                email = QString::fromUtf8(line.mid(15).trimmed());
            else if (line.startsWith("  password:"))
                password = QString::fromUtf8(line.mid(11).trimmed());
        }
        signIn(email, password);
    }

    ~DemoService()
    {
        endProcess(m_service);
    }

    // Whether the service runs with its sample account signed in (else error() says why).
    bool ready() const { return !m_token.isEmpty(); }
    QString error() const { return m_error; }
    QString token() const { return m_token; }
    std::optional<User> user() const { return m_user; }

private:
    // Starts the service and returns what it printed until it listens or ends.
    QByteArray start(const QString& tlsDir)
    {
        endProcess(m_service);
        m_service.start(QString::fromUtf8(QV_DEMO_SERVICE),
                        {QStringLiteral("--port"), QString::number(m_address.port()), QStringLiteral("--tls-dir"), tlsDir,
                         QStringLiteral("--quiet")});
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains("\nListening") && timer.elapsed() < 15000 && m_service.waitForReadyRead(15000))
            out += m_service.readAllStandardOutput();
        return out;
    }

    void signIn(const QString& email, const QString& password)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_address.resolved(QUrl(QStringLiteral("/api/v1/auth/login"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_certificate);
        request.setSslConfiguration(tls);
        const Json body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
        std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray::fromStdString(body.dump())));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 15000) || reply->error() != QNetworkReply::NoError) {
            m_error = QStringLiteral("the demo service refused the sample account: %1").arg(reply->errorString());
            return;
        }
        try {
            const Json json = Json::parse(reply->readAll().toStdString());
            m_token = QString::fromStdString(json.at("token").get<std::string>());
            m_user = User::fromJson(json.at("user"));
        } catch (const std::exception& e) {
            m_error = QStringLiteral("the demo service's sign-in reply is not understood: %1").arg(QString::fromUtf8(e.what()));
            m_token.clear();
        }
    }

    QProcess m_service;
    QUrl m_address;
    QString m_certificate;
    QString m_error;
    QString m_token;
    std::optional<User> m_user;
};

} // namespace

class StartupBenchmark : public QObject {
    Q_OBJECT

    // A stored session of `user` with `token` in the keychain, or none when `token` is empty.
    static void storeSession(const QString& token = {},
                             const User& user = User(QStringLiteral("startup-user"), QStringLiteral("a@b.c")))
    {
        Platform::reset();
        Platform::registerSecureStore([] { return std::make_unique<KeychainSecureStore>(); });
        TokenStorage tokens;
        if (!token.isEmpty()) {
            resultOf(tokens.saveToken(token));
            resultOf(OfflineIdentity::write(user, token));
        } else {
            resultOf(tokens.deleteToken());
            resultOf(OfflineIdentity::remove());
        }
    }

    static int rounds()
    {
        const int asked = qEnvironmentVariableIntValue("QV_STARTUP_ROUNDS");
        return std::max(3, asked ? asked : 7);
    }

private Q_SLOTS:
    void firstPaintAgainstABareWindow()
    {
        // The stored session lives in the keychain (a private one under scripts/with-keyring).
        try {
            storeSession();
        } catch (const std::exception& e) {
            QSKIP(qPrintable(QStringLiteral("no keychain for the stored session: %1").arg(QString::fromUtf8(e.what()))));
        }
        const int rounds = StartupBenchmark::rounds();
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
                storeSession();
                const double b = timeToFirstPaint(kProgram, QStringLiteral("qv::LoginScreen"), home.path());
                storeSession(QStringLiteral("startup-benchmark-token"));
                const double c = timeToFirstPaint(kProgram, QStringLiteral("qv::HomeScreen"), home.path());
                QVERIFY2(a > 0, "the bare window did not paint");
                QVERIFY2(b > 0, "the program did not paint its sign-in page");
                QVERIFY2(c > 0, "the program did not paint the signed-in shell");
                bare.ms << a;
                signIn.ms << b;
                shell.ms << c;
            }
            storeSession();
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

    void paintedAndSettledOnADisplay()
    {
        const OwnDisplay display;
        if (display.name().isEmpty())
            QSKIP(qPrintable(display.error()));
        try {
            storeSession();
        } catch (const std::exception& e) {
            QSKIP(qPrintable(QStringLiteral("no keychain for the stored session: %1").arg(QString::fromUtf8(e.what()))));
        }
        qv::bench::ScreenWatch watch(display.name());
        QVERIFY2(watch.ok(), "cannot read the screen of the benchmark's own display");
        const DemoService demo;
        if (!demo.ready())
            qInfo().noquote() << QStringLiteral("no home page with the day's figures: %1").arg(demo.error());

        struct Series {
            Figures painted, settled, resident;
            int glDriver = 0;
            void add(const Sighting& s)
            {
                painted.ms << s.painted;
                settled.ms << s.settled;
                resident.ms << s.residentMb;
                glDriver += s.glDriver ? 1 : 0;
            }
        };
        const int rounds = StartupBenchmark::rounds();
        const QByteArray name = display.name();
        const QStringList labelWindow{QStringLiteral("--label")};
        QTemporaryDir home;
        // One start of each first, uncounted: it fills the system's file cache.
        watchStart(watch, name, kBareWindow, labelWindow, home.path());
        watchStart(watch, name, kProgram, {}, home.path());
        Series bare, signIn, homePage;
        for (int round = 0; round < rounds; ++round) {
            const Sighting a = watchStart(watch, name, kBareWindow, labelWindow, home.path());
            QVERIFY2(a.painted > 0, "the bare window did not paint");
            bare.add(a);
            storeSession();
            const Sighting b = watchStart(watch, name, kProgram, {}, home.path());
            QVERIFY2(b.painted > 0, "the program did not paint its sign-in page");
            signIn.add(b);
            if (demo.ready()) {
                storeSession(demo.token(), *demo.user());
                const Sighting c = watchStart(watch, name, kProgram, {}, home.path());
                QVERIFY2(c.painted > 0, "the program did not paint its home page");
                homePage.add(c);
            }
        }
        storeSession();

        const double yardstick = bare.painted.median();
        const auto line = [yardstick](const char* what, const Series& f) {
            return QStringLiteral("  %1: painted %2 ms (%3–%4, %5×), settled %6 ms (%7×), resident %8 MB%9")
                .arg(QLatin1String(what))
                .arg(f.painted.median(), 0, 'f', 1)
                .arg(f.painted.min(), 0, 'f', 0)
                .arg(f.painted.max(), 0, 'f', 0)
                .arg(f.painted.median() / yardstick, 0, 'f', 2)
                .arg(f.settled.median(), 0, 'f', 1)
                .arg(f.settled.median() / yardstick, 0, 'f', 2)
                .arg(f.resident.median(), 0, 'f', 0)
                .arg(f.glDriver ? QStringLiteral(", GL driver loaded in %1 starts").arg(f.glDriver) : QString());
        };
        qInfo().noquote() << QStringLiteral("start-up, %1 rounds, Xvfb (xcb) on %2, medians (ratios to the bare window's painted):")
                                 .arg(rounds)
                                 .arg(QString::fromLatin1(name));
        qInfo().noquote() << line("bare window with a label", bare);
        qInfo().noquote() << line("sign-in page", signIn);
        if (!homePage.painted.ms.isEmpty())
            qInfo().noquote() << line("home with the day's figures (demo service)", homePage);

        // Start-up creates no GL context: the web engine comes with the first page.
        QCOMPARE(signIn.glDriver, 0);
        QVERIFY2(signIn.painted.median() / yardstick < kBound, "the sign-in page paints far later than a bare window");
        if (!homePage.painted.ms.isEmpty())
            QVERIFY2(homePage.settled.median() / yardstick < kBound, "the home page settles far later than a bare window paints");
    }
};

QTEST_GUILESS_MAIN(StartupBenchmark)
#include "startup_benchmark.moc"
