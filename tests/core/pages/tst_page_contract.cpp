/*
 * Feeds tables of strings to the page message checks and compares what they let through. Qt Test
 * calls a slot ending in _data first to build the rows, then runs the slot of the same name once
 * per row. Video and advice addresses are judged only on whether a value comes back, themes also
 * on which value. The accepted video host comes from the global configuration, which the last test
 * changes.
 */
#include "core/config.h"
#include "core/pages/page_contract.h"

#include <QtTest>

using namespace qv;
using namespace qv::page_contract;

class PageContractTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well as before each plain slot, so a host changed by one test
    // can't reach another, whatever order they run in.
    void init() { resetConfig(); }

    void teachingVideos_data()
    {
        // QFETCH finds a column by this name and type at run time, so a rename here must be
        // repeated in teachingVideos; the compiler won't notice a mismatch.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letters and digits") << QStringLiteral("https://www.bilibili.com/video/BV1xK4y1a7") << true;
        QTest::newRow("one closing slash") << QStringLiteral("https://www.bilibili.com/video/av123/") << true;
        QTest::newRow("with a query") << QStringLiteral("https://www.bilibili.com/video/BV1x?p=2") << true;
        QTest::newRow("http") << QStringLiteral("http://www.bilibili.com/video/BV1x") << false;
        // QUrl keeps a port that is written out, even the https default, so this row demands that
        // no port be named at all.
        QTest::newRow("port 443") << QStringLiteral("https://www.bilibili.com:443/video/BV1x") << false;
        QTest::newRow("other port") << QStringLiteral("https://www.bilibili.com:8443/video/BV1x") << false;
        QTest::newRow("user info") << QStringLiteral("https://me@www.bilibili.com/video/BV1x") << false;
        // The host starts with the right name but belongs to example.org; comparing only the
        // beginning would let it through.
        QTest::newRow("other site") << QStringLiteral("https://bilibili.com.example.org/video/BV1x") << false;
        QTest::newRow("sub-host") << QStringLiteral("https://m.bilibili.com/video/BV1x") << false;
        QTest::newRow("nothing after /video/") << QStringLiteral("https://www.bilibili.com/video/") << false;
        QTest::newRow("dash in the id") << QStringLiteral("https://www.bilibili.com/video/BV1-x") << false;
        QTest::newRow("encoded slash") << QStringLiteral("https://www.bilibili.com/video/BV1%2Fx") << false;
        QTest::newRow("two slashes") << QStringLiteral("https://www.bilibili.com/video/BV1x//") << false;
        QTest::newRow("deeper path") << QStringLiteral("https://www.bilibili.com/video/BV1x/more") << false;
        QTest::newRow("capital path") << QStringLiteral("https://www.bilibili.com/Video/BV1x") << false;
        QTest::newRow("no URL") << QStringLiteral("not a url") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void teachingVideos()
    {
        QFETCH(QString, message);
        QFETCH(bool, accepted);
        QCOMPARE(acceptedTeachingVideo(message).has_value(), accepted);
    }

    void adviceLinks_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https, any host") << QStringLiteral("https://advice.example.org/a?b=c#d") << true;
        QTest::newRow("http") << QStringLiteral("http://advice.example.org/") << false;
        QTest::newRow("port") << QStringLiteral("https://advice.example.org:443/") << false;
        QTest::newRow("user info") << QStringLiteral("https://a:b@advice.example.org/") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("other scheme") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    }

    void adviceLinks()
    {
        QFETCH(QString, message);
        QFETCH(bool, accepted);
        QCOMPARE(acceptedAdviceLink(message).has_value(), accepted);
    }

    void pageThemes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("report"); // -1 none, 0 light, 1 dark
        QTest::newRow("dark") << QStringLiteral("dark") << 1;
        QTest::newRow("light") << QStringLiteral("light") << 0;
        QTest::newRow("other case") << QStringLiteral("Dark") << -1;
        QTest::newRow("blank before") << QStringLiteral(" dark") << -1;
        // In a regular expression, $ also matches before a final line break, so a pattern ending
        // that way would fail this row.
        QTest::newRow("line break after") << QStringLiteral("dark\n") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void pageThemes()
    {
        QFETCH(QString, message);
        QFETCH(int, report);
        const auto dark = pageThemeReport(message);
        // The condition asks whether there is a report, not whether it is dark: "light" gives a
        // present false and so 0, while "Dark" gives no report and so -1.
        QCOMPARE(dark ? int(*dark) : -1, report);
    }

    void theVideoHostIsASetting()
    {
        mutableConfig().videoPlatform.videoHost = QStringLiteral("videos.example.org");
        QVERIFY(acceptedTeachingVideo(QStringLiteral("https://videos.example.org/video/BV1")));
        // The configured host replaces the default one rather than joining it, so an address the
        // table above accepts is now refused.
        QVERIFY(!acceptedTeachingVideo(QStringLiteral("https://www.bilibili.com/video/BV1")));
    }
};

QTEST_GUILESS_MAIN(PageContractTest)
#include "tst_page_contract.moc"
