// The home data read from the service's reply and the figures the dashboard derives from it.
#include "core/errors.h"
#include "core/json.h"
#include "features/home/models/home_data.h"

#include <QtTest>

using namespace qv;

namespace {

// Fills in a valid course, subscription and study date, so that a test varies only `today`. A null
// argument leaves the key present with a null value, which is a different input from a missing
// key.
Json homeJson(Json today)
{
    Json data = Json::object();
    data["currentCourse"] = {{"name", "德语"}};
    data["subscription"] = {{"active", true}, {"frozen", false}, {"expiresAt", "2025-03-06T16:30:00Z"}};
    data["studyDate"] = "2025-03-07";
    data["today"] = std::move(today);
    return data;
}

} // namespace

class HomeDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is parsed by derivedFigures() below. The text "none" stands for an empty optional,
    // which keeps an absent total apart from a total of 0.
    void derivedFigures_data()
    {
        QTest::addColumn<QByteArray>("today");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("progressPermille"); // -1: no bar
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("recommended");
        const QString none = QStringLiteral("none");
        QTest::newRow("no today") << QByteArray("null") << none << -1 << QStringLiteral("—") << none;
        // The total needs both counts: 5 new cards without a review count give no total at all,
        // not 5.
        QTest::newRow("review count missing")
            << QByteArray(R"({"newCards":5})") << none << -1 << QStringLiteral("—") << none;
        // The total of 55 is still known, but a minimum of 0 cannot serve as a divisor, so no bar
        // is expected. The recommendation is shown all the same, as a single figure because both
        // bounds are equal.
        QTest::newRow("minimum zero")
            << QByteArray(R"({"newCards":50,"reviewCards":5,"recommendedCards":{"min":0,"max":0}})")
            << QStringLiteral("55") << -1 << QStringLiteral("—") << QStringLiteral("每日推荐 0 张卡片");
        // Progress is the total over the minimum, not the maximum: 30 / 20 = 1.5, held at 1 and so
        // 1000 permille.
        QTest::newRow("clamped to full")
            << QByteArray(R"({"newCards":10,"reviewCards":20,"recommendedCards":{"min":20,"max":40}})")
            << QStringLiteral("30") << 1000 << QStringLiteral("—") << QStringLiteral("每日推荐 20–40 张卡片");
        QTest::newRow("half way, equal bounds")
            << QByteArray(R"({"newCards":4,"reviewCards":6,"recommendedCards":{"min":20,"max":20}})")
            << QStringLiteral("10") << 500 << QStringLiteral("—") << QStringLiteral("每日推荐 20 张卡片");
        // The minimum alone is enough for the bar (2 / 20 = 0.1, or 100 permille), while the
        // recommendation text needs both bounds.
        QTest::newRow("one bound only")
            << QByteArray(R"({"newCards":1,"reviewCards":1,"recommendedCards":{"min":20}})") << QStringLiteral("2")
            << 100 << QStringLiteral("—") << none;
        // Minutes are rounded to the nearest: 89 / 60 = 1.48 gives 1, and 90 / 60 = 1.5 gives 2 in
        // the next row.
        QTest::newRow("89 s") << QByteArray(R"({"learningSeconds":89})") << none << -1 << QStringLiteral("1 分钟") << none;
        QTest::newRow("90 s rounds up") << QByteArray(R"({"learningSeconds":90})") << none << -1
                                         << QStringLiteral("2 分钟") << none;
        // 29 / 60 = 0.48 rounds to 0, which is shown as a figure. The dash is kept for a missing
        // learningSeconds.
        QTest::newRow("29 s") << QByteArray(R"({"learningSeconds":29})") << none << -1 << QStringLiteral("0 分钟") << none;
        // Each count loses its fraction before the sum: 2 + 3 = 5, where adding first would give
        // 6.8. The time becomes 150 s, or 2.5 minutes, and rounds to 3.
        QTest::newRow("fractions truncated")
            << QByteArray(R"({"newCards":2.9,"reviewCards":3.9,"learningSeconds":150.9})") << QStringLiteral("5") << -1
            << QStringLiteral("3 分钟") << none;
    }
    void derivedFigures()
    {
        QFETCH(QByteArray, today);
        QFETCH(QString, total);
        QFETCH(int, progressPermille);
        QFETCH(QString, minutes);
        QFETCH(QString, recommended);
        const HomeData data = HomeData::fromJson(homeJson(parseJson(today)));
        QCOMPARE(data.total() ? QString::number(*data.total()) : QStringLiteral("none"), total);
        // Adding 0.5 before the cast rounds to the nearest permille. The cast alone cuts off, so a
        // ratio stored slightly below its decimal value could come out one too low.
        QCOMPARE(data.progress() ? int(*data.progress() * 1000 + 0.5) : -1, progressPermille);
        QCOMPARE(data.minutesText(), minutes);
        QCOMPARE(data.recommendedText().value_or(QStringLiteral("none")), recommended);
    }

    void subscriptionAndCourse()
    {
        HomeData data = HomeData::fromJson(homeJson(nullptr));
        QCOMPARE(data.courseName.value_or(QString()), QStringLiteral("德语"));
        QCOMPARE(data.studyDate, QStringLiteral("2025-03-07"));
        // 16:30 UTC is past midnight in Beijing.
        QCOMPARE(data.expiryText(), QStringLiteral("2025年3月7日"));
        QVERIFY(data.active && !data.frozen);

        Json json = homeJson(nullptr);
        // An expiry that is text but not a time costs only its own line, which shows the dash. A
        // null course is likewise accepted and leaves the name empty.
        json["subscription"]["expiresAt"] = "soon";
        json["currentCourse"] = nullptr;
        data = HomeData::fromJson(json);
        QCOMPARE(data.expiryText(), QStringLiteral("—"));
        QVERIFY(!data.courseName);

        // Now the two keys are missing instead of unreadable or null. The reply must still parse,
        // with the same dash for the expiry.
        json["subscription"].erase("expiresAt");
        json.erase("currentCourse");
        QCOMPARE(HomeData::fromJson(json).expiryText(), QStringLiteral("—"));
    }

    // Each row breaks one thing in an otherwise valid reply. Values of the wrong type fail, and so
    // does a subscription that is null or lacks `active`, unlike the course and expiry above,
    // which may be absent.
    void malformedRepliesFailWhole_data()
    {
        QTest::addColumn<QByteArray>("patch"); // a JSON object merged into the reply's data
        QTest::newRow("studyDate not text") << QByteArray(R"({"studyDate":20250307})");
        QTest::newRow("count as text") << QByteArray(R"({"today":{"newCards":"5"}})");
        QTest::newRow("today not an object") << QByteArray(R"({"today":[1]})");
        QTest::newRow("course not an object") << QByteArray(R"({"currentCourse":"德语"})");
        QTest::newRow("course name a number") << QByteArray(R"({"currentCourse":{"name":7}})");
        QTest::newRow("recommended not an object") << QByteArray(R"({"today":{"recommendedCards":20}})");
        QTest::newRow("active missing") << QByteArray(R"({"subscription":{"frozen":false}})");
        QTest::newRow("frozen as text") << QByteArray(R"({"subscription":{"active":true,"frozen":"no"}})");
        QTest::newRow("subscription null") << QByteArray(R"({"subscription":null})");
    }
    void malformedRepliesFailWhole()
    {
        QFETCH(QByteArray, patch);
        Json json = homeJson(Json::object());
        // The patch replaces whole top-level values and does not merge nested objects. A patched
        // subscription therefore holds just the fields written in its row, which is how `active`
        // comes to be missing.
        json.update(parseJson(patch));
        QVERIFY_THROWS_EXCEPTION(TypeError, HomeData::fromJson(json));
        // The error's class matters to callers: a TypeError has to count as a program error, and
        // the home page does not ask again after a malformed reply.
        QVERIFY(isProgramError(std::make_exception_ptr(TypeError(QStringLiteral("x")))));
    }
};

// Reading the data and forming its texts needs no widgets, so the test runs on a plain
// QCoreApplication.
QTEST_GUILESS_MAIN(HomeDataTest)
#include "tst_home_data.moc"
