// The web engine's sandbox as root and as anyone else, decided before the engine loads.
#include "platform/web_engine_sandbox.h"

#include <QtTest>

namespace {

QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages.append(message);
}

} // namespace

class WebEngineSandboxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        g_messages.clear();
    }

    void cleanup() { qunsetenv("QTWEBENGINE_DISABLE_SANDBOX"); }

    // Other users keep the sandbox, whatever their id; a user's own setting is left as it is.
    void otherUsersKeepTheSandbox_data()
    {
        QTest::addColumn<uint>("user");
        QTest::addColumn<QByteArray>("ownSetting");
        QTest::newRow("first user") << 1000u << QByteArray();
        QTest::newRow("system user") << 1u << QByteArray();
        QTest::newRow("nobody") << 65534u << QByteArray();
        QTest::newRow("own setting kept") << 1000u << QByteArray("1");
    }

    void otherUsersKeepTheSandbox()
    {
        QFETCH(uint, user);
        QFETCH(QByteArray, ownSetting);
        if (!ownSetting.isEmpty())
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", ownSetting);
        const auto previous = qInstallMessageHandler(collect);
        const bool off = qv::switchOffWebEngineSandboxForRoot(uid_t(user));
        qInstallMessageHandler(previous);
        QVERIFY(!off);
        QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), ownSetting);
        QVERIFY(g_messages.isEmpty());
    }

    // Root gets the sandbox switched off, and the log says so once however often it is asked.
    void rootRunsWithoutTheSandboxAndSaysSoOnce()
    {
        const auto previous = qInstallMessageHandler(collect);
        const bool first = qv::switchOffWebEngineSandboxForRoot(0);
        const bool second = qv::switchOffWebEngineSandboxForRoot(0);
        qInstallMessageHandler(previous);
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
        QCOMPARE(g_messages.size(), 1);
        QVERIFY2(g_messages.first().contains(QLatin1String("root")) && g_messages.first().contains(QLatin1String("sandbox")),
                 qPrintable(g_messages.first()));
    }
};

QTEST_GUILESS_MAIN(WebEngineSandboxTest)
#include "tst_web_engine_sandbox.moc"
