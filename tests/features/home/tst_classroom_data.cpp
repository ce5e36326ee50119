// The classroom's reading of its reply: the remaining-days table in the service's key order, the
// progress title, the day texts, the ranking lines and the chart series.
#include "core/errors.h"
#include "core/json.h"
#include "features/home/models/classroom_data.h"

#include <QtTest>

using namespace qv;

namespace {

// One complete entry, one with null and absent fields, and one that is not an object. The first
// avatar has blanks around it and uses http, and its remaining days come as text.
const char* const kSample1 = "{\"ranking\": [\n"
    "            {\"avatar\": \" http://pics.example.com/a.png \", \"name\": \"小王\", \"course\": \"德语\", \"days\": 3,\n"
    "             \"minutes\": 90, \"cards\": 250, \"remainingDays\": \"40.2\"},\n"
    "            {\"name\": \"小李\", \"minutes\": null, \"remainingDays\": null},\n"
    "            \"not an entry\"]}";
// The current course also appears in the list of courses, and the other one has a number as its
// id.
const char* const kSample2 = "{\"course\": {\"_id\": \"c1\", \"name\": \"英语\"},\n"
    "                                  \"courses\": [{\"_id\": \"c1\", \"name\": \"英语\"}, {\"_id\": 7, \"name\": \"德语\"}]}";
// The three days cover a complete row, a null count and a row with no counts at all.
const char* const kSample3 = "{\"history\": [\n"
    "            {\"date\": \"03-01\", \"oldCards\": 10, \"newCards\": 5},\n"
    "            {\"date\": \"03-02\", \"oldCards\": null, \"newCards\": 40},\n"
    "            {\"date\": \"03-03\"}]}";

} // namespace

// The tested functions are free functions from parsed JSON to texts and values, so the tests need
// no service, no window and no shared setup.
class ClassroomDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void remainingKeepsTheServiceOrderAndSkipsFinishedLevels()
    {
        // Parsed from the reply's text: the levels are not in alphabetical order.
        const Json data = parseJson("{\"remaining\": {\"B1\": 30.5, \"A1\": -1, \"C1\": null, \"A2\": 12.4, \"B2\": \"7\"}}");
        // Five levels give four rows: A1 at -1 is finished and left out, while C1 at null stays as
        // endless. 30.5 becomes 31, and the text "7" is read as a number.
        const auto rows = classroom::remainingRows(data);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], std::make_pair(QStringLiteral("B1"), QStringLiteral("31天")));
        QCOMPARE(rows[1], std::make_pair(QStringLiteral("C1"), QStringLiteral("无穷多天")));
        QCOMPARE(rows[2], std::make_pair(QStringLiteral("A2"), QStringLiteral("12天")));
        QCOMPARE(rows[3], std::make_pair(QStringLiteral("B2"), QStringLiteral("7天")));
    }

    // The values are JSON source, so "\"8.6\"" is a JSON string and null is a real null. A
    // negative number gives the endless text here; it is remainingRows that leaves finished levels
    // out.
    void remainingDaysText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QStringLiteral("12") << QStringLiteral("12");
        QTest::newRow("rounded down") << QStringLiteral("12.4") << QStringLiteral("12");
        QTest::newRow("half away from zero") << QStringLiteral("12.5") << QStringLiteral("13");
        QTest::newRow("null") << QStringLiteral("null") << QStringLiteral("无穷多");
        QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("无穷多");
        QTest::newRow("numeric text") << QStringLiteral("\"8.6\"") << QStringLiteral("9");
        QTest::newRow("other text") << QStringLiteral("\"soon\"") << QStringLiteral("无穷多");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0");
    }

    void remainingDaysText()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(classroom::remainingDaysText(parseJson(value.toUtf8())), text);
    }

    // The level in progress is the first with a number that is not negative, and the range starts
    // at the key before it, or at "零基础" if there is none. A null level is passed over but can
    // still be the start: A1 -1, A2 null, B1 4 gives "A2-B1". With no level in progress the phrase
    // is left out.
    void progressTitle_data()
    {
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("levelPart");
        QTest::newRow("after a finished level") << QString::fromUtf8("{\"A1\": -1, \"A2\": 12.4, \"B1\": null}") << QStringLiteral("，目前处于“A1-A2”级别");
        QTest::newRow("first level") << QString::fromUtf8("{\"A1\": 3, \"A2\": 12}") << QStringLiteral("，目前处于“零基础-A1”级别");
        QTest::newRow("null is not a level in progress") << QString::fromUtf8("{\"A1\": -1, \"A2\": null, \"B1\": 4}")
                                                         << QStringLiteral("，目前处于“A2-B1”级别");
        QTest::newRow("all finished") << QString::fromUtf8("{\"A1\": -1, \"A2\": -2}") << QStringLiteral("");
    }

    void progressTitle()
    {
        QFETCH(QString, remaining);
        QFETCH(QString, levelPart);
        // The percentage is shown with two decimals, so 37.456 becomes 37.46.
        Json data = {{"percentage", 37.456}, {"course", {{"name", "德语"}}}};
        // Parsed from text so that the levels keep their written order, on which the choice of the
        // preceding level depends.
        data["remaining"] = parseJson(remaining.toUtf8());
        QCOMPARE(classroom::progressTitle(data),
                 QStringLiteral("您已完成37.46%的德语(零基础-C1)的单词卡片的学习") + levelPart
                     + QStringLiteral("，按照您过去7天的学习强度，下表总结了您每个级别的剩余学习天数："));
    }

    // The fraction is cut off first, so 80.9 counts as 80. A value that is then not an allowed
    // step becomes 100 rather than the nearest step: 75 gives 100, not 80.
    void intensity_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("intensity");
        QTest::newRow("allowed") << QStringLiteral("60") << 60;
        QTest::newRow("truncated") << QStringLiteral("80.9") << 80;
        QTest::newRow("between steps") << QStringLiteral("75") << 100;
        QTest::newRow("above") << QStringLiteral("120") << 100;
    }

    void intensity()
    {
        QFETCH(QString, value);
        QFETCH(int, intensity);
        QCOMPARE(classroom::intensityOf({{"intensity", parseJson(value.toUtf8())}}), intensity);
    }

    void intensityMustBeANumber()
    {
        // Numeric text is refused here, unlike in the remaining days, and an absent value is an
        // error too, not a default.
        QVERIFY_THROWS_EXCEPTION(TypeError, classroom::intensityOf({{"intensity", "100"}}));
        QVERIFY_THROWS_EXCEPTION(TypeError, classroom::intensityOf(Json::object()));
    }

    void rankingLines()
    {
        const Json data = parseJson(kSample1);
        const auto cards = classroom::rankingCards(data);
        // The entry that is not an object is skipped without failing the rest, so three entries
        // give two cards.
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].course, QStringLiteral("德语课学生"));
        QCOMPARE(cards[0].days, QStringLiteral("已连续上榜3天"));
        // Minutes are shown as hours with one decimal: 90 / 60 gives 1.5, and the null of the
        // second entry gives 0.0.
        QCOMPARE(cards[0].minutes, QStringLiteral("学习时间：1.5小时"));
        QCOMPARE(cards[0].cards, QStringLiteral("共学习250张卡片"));
        // The text "40.2" goes through the same rounding as the level table and gives 40.
        QCOMPARE(cards[0].remaining, QStringLiteral("还有40天可完成当前级别"));
        // The blanks are trimmed and http is raised to https. An absent avatar, another scheme or
        // a relative address gives no picture address at all.
        QCOMPARE(classroom::pictureUrl(cards[0].avatar), QUrl(QStringLiteral("https://pics.example.com/a.png")));
        QCOMPARE(cards[1].minutes, QStringLiteral("学习时间：0.0小时"));
        QCOMPARE(cards[1].days, QStringLiteral("已连续上榜0天"));
        QCOMPARE(cards[1].remaining, QStringLiteral("还有无穷多天可完成当前级别"));
        QVERIFY(!classroom::pictureUrl(cards[1].avatar));
        QVERIFY(!classroom::pictureUrl(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!classroom::pictureUrl(QStringLiteral("/relative.png")));
    }

    void courseActions()
    {
        const QUrl base(QStringLiteral("https://service.example.com/"));
        Json data = parseJson(kSample2);
        // The link is built from the Chinese course name, which maps to an English word in the
        // path: "英语" becomes "english".
        QCOMPARE(classroom::placementTestUrl(data, base).value_or(QUrl()).toString(),
                 QStringLiteral("https://service.example.com/users/placement-test-english"));
        const auto targets = classroom::switchTargets(data);
        // The current course is left out, so only one target remains, and its numeric id 7 is
        // handed on as the text "7".
        QCOMPARE(targets.size(), 1);
        QCOMPARE(targets[0], std::make_pair(QStringLiteral("切换到德语"), QStringLiteral("7")));
        // A course name without a placement test gives no link instead of a guessed address.
        data["course"]["name"] = "西班牙语";
        QVERIFY(!classroom::placementTestUrl(data, base));
    }

    void historyChartAddsTheTotal()
    {
        const Json data = parseJson(kSample3);
        const auto chart = classroom::chart(classroom::ChartKind::history, data);
        QVERIFY(chart);
        QCOMPARE(chart->series.size(), 3);
        QCOMPARE(chart->series[0].label, QStringLiteral("复习旧卡片数量"));
        QCOMPARE(chart->series[0].colour, QColor(0x4C, 0xAF, 0x50));
        // A null or absent count is drawn as 0, so every series keeps one point per day and the
        // days stay aligned.
        QCOMPARE(chart->series[0].points, (QList<QPointF>{{0, 10}, {1, 0}, {2, 0}}));
        QCOMPARE(chart->series[1].points, (QList<QPointF>{{0, 5}, {1, 40}, {2, 0}}));
        QCOMPARE(chart->series[2].label, QStringLiteral("新旧卡片总数"));
        // The total is computed from the two other series, day by day: 10 + 5 = 15, 0 + 40 = 40, 0
        // + 0 = 0.
        QCOMPARE(chart->series[2].points, (QList<QPointF>{{0, 15}, {1, 40}, {2, 0}}));
        QVERIFY(chart->fill);
        // The range leaves a tenth above the highest point: 40 * 1.1 = 44. QCOMPARE compares
        // doubles with a tolerance, so the rounding of that product does no harm.
        QCOMPARE(chart->maxValue, 44.0);
        // The value axis is labelled at round steps: 0, 10, 20, 30, 40.
        QCOMPARE(chart->valueTickInterval, 10.0);
        QCOMPARE(chart->valueDecimals, 0);
        // Positions are row indexes, so three days end at 2.
        QCOMPARE(chart->maxPosition, 2.0);
        QCOMPARE(chart->dates, (QStringList{QStringLiteral("03-01"), QStringLiteral("03-02"), QStringLiteral("03-03")}));
    }

    // The last position is the number of rows less one, but at least 1, so that a single row still
    // spans an axis. The label intervals match the rows divided by six and rounded up: 45 / 6 =
    // 7.5 gives 8, and 7 gives 2.
    void chartRanges_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("maxPosition");
        QTest::addColumn<int>("interval");
        QTest::newRow("one row") << 1 << 1.0 << 1;
        QTest::newRow("a week") << 7 << 6.0 << 2;
        QTest::newRow("45 days") << 45 << 44.0 << 8;
        QTest::newRow("six") << 6 << 5.0 << 1;
    }

    void chartRanges()
    {
        QFETCH(int, rows);
        QFETCH(double, maxPosition);
        QFETCH(int, interval);
        Json future = Json::array();
        // The dates are plain numbers here, which must not stop the chart from being built.
        for (int i = 0; i < rows; ++i)
            future.push_back({{"date", i}, {"value", 0.5}});
        const auto chart = classroom::chart(classroom::ChartKind::future, {{"future", future}});
        QVERIFY(chart);
        QCOMPARE(chart->maxPosition, maxPosition);
        QCOMPARE(chart->labelInterval, interval);
        // Values below 1 still give a range up to 1.1.
        QCOMPARE(chart->maxValue, 1.1);
        QVERIFY(!chart->fill);
        QCOMPARE(chart->series.size(), 1);
    }

    void noRowsNoChart()
    {
        // An empty list and an absent key are treated alike: the result is empty, so a caller must
        // test it before reading the chart.
        QVERIFY(!classroom::chart(classroom::ChartKind::ideal, {{"ideal", Json::array()}}));
        QVERIFY(!classroom::chart(classroom::ChartKind::week, Json::object()));
    }
};

// No application object is created, so a test added here must not use widgets or depend on a
// running event loop.
QTEST_APPLESS_MAIN(ClassroomDataTest)
#include "tst_classroom_data.moc"
