// The desktop URL launcher against a stand-in xdg-open on PATH.
#include "platform/desktop_url_launcher.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// PATH holds only a folder of the test's own while a case runs, with the stand-in xdg-open in it
// when the case asks for one. The stand-in writes each argument it got on a line of "arguments".
class FakeDesktop {
public:
    explicit FakeDesktop(const QString& body)
        : m_path(qgetenv("PATH"))
    {
        QVERIFY(m_dir.isValid());
        if (!body.isEmpty()) {
            QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n%2\n")
                             .arg(argumentsFile(), body)
                             .toUtf8());
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~FakeDesktop() { qputenv("PATH", m_path); }

    QString argumentsFile() const { return m_dir.filePath(QStringLiteral("arguments")); }
    // Written by a stand-in that ends with `: > "$0.ended"`.
    QString endedFile() const { return m_dir.filePath(QStringLiteral("xdg-open.ended")); }
    // Nothing when the stand-in never ran.
    std::optional<QStringList> arguments() const
    {
        QFile file(argumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

} // namespace

class DesktopUrlLauncherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportsWhetherABrowserTookTheAddress_data()
    {
        QTest::addColumn<QString>("xdgOpen");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a browser opens it") << QStringLiteral("exit 0") << true;
        QTest::newRow("no handler for the address") << QStringLiteral("exit 3") << false;
        QTest::newRow("no browser found") << QStringLiteral("exit 4") << false;
        QTest::newRow("killed on its way") << QStringLiteral("kill -9 $$") << false;
        QTest::newRow("no xdg-open at all") << QString() << false;
        // Some browsers run in xdg-open's foreground until they close: that is an open browser.
        QTest::newRow("browser still in the foreground") << QStringLiteral("/bin/sleep 1; : > \"$0.ended\"") << true;
    }

    void reportsWhetherABrowserTookTheAddress()
    {
        QFETCH(QString, xdgOpen);
        QFETCH(bool, opened);
        FakeDesktop desktop(xdgOpen);
        DesktopUrlLauncher launcher(400ms);
        // Characters a shell would act on reach xdg-open as one untouched argument.
        const QUrl url(QStringLiteral("https://example.org/a b;touch x$(id)?q=1&r='2'#part"));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::resultOf(launcher.openUrl(url)), opened);
        QVERIFY2(clock.elapsed() < 2500, "a waiting xdg-open must not hold the answer back");
        if (!xdgOpen.isEmpty())
            QTRY_COMPARE(desktop.arguments(), std::optional(QStringList{url.toString(QUrl::FullyEncoded)}));
        if (xdgOpen.contains(QLatin1String(".ended"))) {
            // The launch outlives the answer; the test does not: let it end and be cleaned up.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desktop.endedFile()), 10000);
            QTest::qWait(500);
        }
    }

    void handsOnlyWebAddressesToTheDesktop_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.org/") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8444/users/placement-test") << true;
        QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("a script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("another scheme") << QStringLiteral("ftp://example.org/") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("an option, not an address") << QStringLiteral("--help") << false;
    }

    void handsOnlyWebAddressesToTheDesktop()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        FakeDesktop desktop(QStringLiteral("exit 0"));
        DesktopUrlLauncher launcher;
        QCOMPARE(test::resultOf(launcher.openUrl(QUrl(address))), opened);
        QCOMPARE(desktop.arguments().has_value(), opened);
    }
};

QTEST_MAIN(DesktopUrlLauncherTest)
#include "tst_desktop_url_launcher.moc"
