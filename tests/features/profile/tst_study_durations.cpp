// Study durations: day maps from a reply, calendar ranges (run in Europe/Berlin, whose clocks
// change twice a year), averages and the graph read-out.
#include "core/json.h"
#include "features/profile/models/study_durations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

using namespace qv;
namespace D = qv::StudyDurations;

// The test data tables below store this type in a column, and QVariant can carry a template type
// like this only once it is declared as a metatype. The macro has to stand at global scope, ahead
// of its first use in addColumn().
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// A list of texts from UTF-8 literals.
QStringList texts(std::initializer_list<const char*> items)
{
    // Callers pass a braced list and, inside QCOMPARE, wrap the whole call in extra parentheses,
    // because the preprocessor would otherwise split the macro's arguments at the commas between
    // the braces.
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}
} // namespace

class StudyDurationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsInAZoneWithDaylightSaving()
    {
        // Guards the point of the range tests: local midnights here are 23 or 25 hours apart twice a year.
        const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0));
        // Noon keeps both samples clear of the early hours in which clocks change.
        const QDateTime summer(QDate(2026, 7, 15), QTime(12, 0));
        // If the zone from main() did not take hold, these two offsets fail first. Without them
        // the range tests could pass in a zone that has no 23 or 25 hour days.
        QCOMPARE(winter.offsetFromUtc(), 3600);
        QCOMPARE(summer.offsetFromUtc(), 7200);
    }

    void rangeHasOneEntryPerCalendarDay_data()
    {
        // An entries value of 0 means that no series is expected at all, so first and last stay
        // empty in those rows.
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("one day") << QDate(2026, 5, 1) << QDate(2026, 5, 1) << 1 << "2026-05-01" << "2026-05-01";
        // Both ends count, so 27 to 31 March is 5 entries. The clocks change on 29 March, which
        // leaves only 95 hours between the outer midnights; whole 24-hour steps would give 3 and
        // lose a day.
        QTest::newRow("clocks forward") << QDate(2026, 3, 27) << QDate(2026, 3, 31) << 5 << "2026-03-27"
                                        << "2026-03-31";
        // The span here is 97 hours. Stepping 24 hours from midnight on the 23rd would reach 23:00
        // on 25 October after three steps and list that day twice.
        QTest::newRow("clocks back") << QDate(2026, 10, 23) << QDate(2026, 10, 27) << 5 << "2026-10-23"
                                     << "2026-10-27";
        QTest::newRow("year boundary") << QDate(2025, 12, 30) << QDate(2026, 1, 2) << 4 << "2025-12-30"
                                       << "2026-01-02";
        QTest::newRow("leap day") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 3 << "2024-02-28" << "2024-03-01";
        QTest::newRow("whole year across both changes") << QDate(2026, 1, 1) << QDate(2026, 12, 31) << 365
                                                        << "2026-01-01" << "2026-12-31";
        QTest::newRow("end before start") << QDate(2026, 5, 2) << QDate(2026, 5, 1) << 0 << "" << "";
        // These two rows pin the upper limit. Adding 39999 days gives 40000 entries with both ends
        // counted, which is still accepted; one day more yields no series instead of a shortened
        // one.
        QTest::newRow("40000 days") << QDate(1900, 1, 1) << QDate(1900, 1, 1).addDays(39999) << 40000 << "1900-01-01"
                                    << D::day(QDate(1900, 1, 1).addDays(39999));
        QTest::newRow("40001 days") << QDate(1900, 1, 1) << QDate(1900, 1, 1).addDays(40000) << 0 << "" << "";
    }

    void rangeHasOneEntryPerCalendarDay()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, entries);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // Empty maps are enough, since the labels come from the range and not from the data.
        const std::optional<D::Series> series = D::series({}, start, end);
        if (entries == 0) {
            // The return matters: the checks further down dereference the optional, which holds
            // nothing here.
            QVERIFY(!series);
            return;
        }
        QVERIFY(series);
        QCOMPARE(series->labels.size(), entries);
        QCOMPARE(series->labels.first(), first);
        QCOMPARE(series->labels.last(), last);
        // Every day once, in order: no day dropped or repeated where the clocks change.
        for (int i = 1; i < series->labels.size(); ++i)
            QCOMPARE(QDate::fromString(series->labels[i - 1], Qt::ISODate).daysTo(
                         QDate::fromString(series->labels[i], Qt::ISODate)),
                     1);
    }

    void quickRanges_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("start");
        // Today is one of the days, so 7 days ending on 1 April start 6 days earlier, on 26 March.
        // In the same way 30 days ending on 10 January start 29 days earlier, on 12 December.
        QTest::newRow("7 days over the spring change") << QDate(2026, 4, 1) << 7 << QDate(2026, 3, 26);
        QTest::newRow("7 days over the autumn change") << QDate(2026, 10, 28) << 7 << QDate(2026, 10, 22);
        QTest::newRow("30 days over the new year") << QDate(2026, 1, 10) << 30 << QDate(2025, 12, 12);
        // A day count of 0 selects thisYear() in the test body. On 1 January that range has its
        // start and end on the same day.
        QTest::newRow("this year on new year's day") << QDate(2027, 1, 1) << 0 << QDate(2027, 1, 1);
    }

    void quickRanges()
    {
        QFETCH(QDate, today);
        QFETCH(int, days);
        QFETCH(QDate, start);
        const D::Range range = days > 0 ? D::lastDays(today, days) : D::thisYear(today);
        QCOMPARE(range.start, start);
        QCOMPARE(range.end, today);
        const std::optional<D::Series> series = D::series({}, range.start, range.end);
        QVERIFY(series);
        // The fallback of 1 fits only a thisYear() row dated 1 January; a row with another date
        // would need its own expected length.
        QCOMPARE(series->labels.size(), days > 0 ? days : 1);
        QCOMPARE(series->labels.last(), D::day(today));
    }

    void parsesServiceDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QDate>>("date");
        QTest::newRow("day") << "2026-03-29" << std::optional<QDate>(QDate(2026, 3, 29));
        QTest::newRow("utc midnight") << "2026-03-30T00:00:00.000Z" << std::optional<QDate>(QDate(2026, 3, 30));
        // 23:30 in UTC is already the next day in Berlin: the UTC date counts.
        QTest::newRow("utc late evening") << "2026-10-24T23:30:00Z" << std::optional<QDate>(QDate(2026, 10, 24));
        // 01:00 at +08:00 is 17:00 UTC on the day before, so the result falls in the previous
        // year.
        QTest::newRow("offset") << "2026-01-01T01:00:00+08:00" << std::optional<QDate>(QDate(2025, 12, 31));
        // Berlin clocks jump from 02:00 to 03:00 on this date, so 02:30 does not exist there. A
        // text without an offset must still keep its written date.
        QTest::newRow("local time") << "2026-03-29T02:30:00" << std::optional<QDate>(QDate(2026, 3, 29));
        QTest::newRow("not a date") << "gestern" << std::optional<QDate>();
        QTest::newRow("empty") << "" << std::optional<QDate>();
    }

    void parsesServiceDates()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QDate>, date);
        QCOMPARE(D::parseDate(text), date);
    }

    void seriesFromAReply()
    {
        // The reply mixes good and bad entries. Lengths are seconds, as number or text: 5400 gives
        // 90 minutes and "600" gives 10. The "x" length adds nothing to its day, and entries
        // without an _id object holding createdAt are skipped. The card arrays are matched to the
        // dates by position.
        const Json reply = parseJson(R"({"status":"success","durations":[{"_id":{"createdAt":"2026-03-28"},"length":5400},{"_id":{"createdAt":"2026-03-29"},"length":"600"},{"_id":{"createdAt":"2026-03-29"},"length":"x"},{"_id":"2026-03-30","length":999},{"length":999}, 7],"progress":{"numberOfCardsDates":["2026-03-29T00:00:00.000Z","2026-03-30T00:00:00.000Z","nie","2026-04-01"],"numbersOfOldCardsDaily":[10,"20",30],"numbersOfNewCardsDaily":[1,2]}})");
        const D::DayMaps maps = D::buildMaps(reply);
        QCOMPARE(maps.minutes.value(QStringLiteral("2026-03-28")), 90.0);
        QCOMPARE(maps.minutes.value(QStringLiteral("2026-03-29")), 10.0);
        QCOMPARE(maps.minutes.size(), 2);
        // Card counts belong to the day before their date; an unparsable date is skipped with its counts.
        QCOMPARE(maps.oldCards.keys(), (texts({"2026-03-28", "2026-03-29", "2026-03-31"})));
        // The unparsable third date still uses up its position, so the 30 is dropped with it and
        // does not slide on to 2026-04-01. That last date has no counts left and gives 0 for 31
        // March.
        QCOMPARE(maps.oldCards.value(QStringLiteral("2026-03-29")), 20.0);
        QCOMPARE(maps.newCards.value(QStringLiteral("2026-03-31")), 0.0);

        // The earliest day with data wins over the date passed in, which is the fallback when the
        // maps are empty.
        const QDate first = D::firstDay(maps, QDate(2026, 4, 1));
        QCOMPARE(first, QDate(2026, 3, 28));
        const std::optional<D::Series> series = D::series(maps, first, QDate(2026, 4, 1));
        QVERIFY(series);
        QCOMPARE(series->labels,
                 (texts({"2026-03-28", "2026-03-29", "2026-03-30", "2026-03-31", "2026-04-01"})));
        // Days of the range that are missing from a map appear as 0, which keeps each list as long
        // as the labels.
        QCOMPARE(series->minutes, (QList<double>{90, 10, 0, 0, 0}));
        QCOMPARE(series->oldCards, (QList<double>{10, 20, 0, 0, 0}));
        QCOMPARE(series->newCards, (QList<double>{1, 2, 0, 0, 0}));
        QCOMPARE(series->totalCards(), (QList<double>{11, 22, 0, 0, 0}));
        // The sum is 100 minutes, or 1.67 hours. It is divided by all 5 days of the range,
        // including those without study: 20 minutes, or 0.33 hours.
        QCOMPARE(D::studyAverageText(*series), QStringLiteral("平均每天学习 0.33 小时，共 1.67 小时。"));
        // Old cards: 30 / 5 = 6. New cards: 3 / 5 = 0.6, shown rounded as 1.
        QCOMPARE(D::cardAverageText(*series), QStringLiteral("平均每天复习 6 张旧卡片，学习 1 张新卡片。"));
    }

    void oneDayOfNinetyMinutes()
    {
        D::DayMaps maps;
        maps.minutes.insert(QStringLiteral("2024-05-01"), 90);
        const std::optional<D::Series> series = D::series(maps, QDate(2024, 5, 1), QDate(2024, 5, 1));
        QVERIFY(series);
        QCOMPARE(D::studyAverageText(*series), QStringLiteral("平均每天学习 1.50 小时，共 1.50 小时。"));
    }

    void withoutDataTheFirstDayIsToday()
    {
        QCOMPARE(D::firstDay({}, QDate(2026, 12, 26)), QDate(2026, 12, 26));
    }

    void pointReadOut_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        // The entries are spread over count - 1 gaps, so with 30 entries the right edge is index
        // 29. The middle is 150 / 300 * 29 = 14.5, which rounds to 15. Positions outside the area
        // are held to the first or last entry.
        QTest::newRow("right edge") << 300.0 << 300.0 << 30 << 29;
        QTest::newRow("middle rounds up") << 150.0 << 300.0 << 30 << 15;
        QTest::newRow("left of the area") << -20.0 << 300.0 << 30 << 0;
        QTest::newRow("beyond the right") << 400.0 << 300.0 << 30 << 29;
        QTest::newRow("one day anywhere") << 123.0 << 300.0 << 1 << 0;
        // In the index column -1 stands for an empty result: without a width or without entries
        // there is nothing to point at.
        QTest::newRow("no width") << 10.0 << 0.0 << 30 << -1;
        QTest::newRow("no entries") << 10.0 << 300.0 << 0 << -1;
    }

    void pointReadOut()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(int, index);
        QCOMPARE(D::pointIndex(x, width, count).value_or(-1), index);
    }

    void pointTexts()
    {
        const QStringList labels = texts({"2026-05-01", "2026-05-02"});
        QCOMPARE(D::pointText(labels, {{12.5, 3}}, 0), QStringLiteral("2026-05-01  12.5 分钟"));
        // The number of value lists decides the wording: one list reads as minutes, three as old,
        // new and total cards. Index 1 takes the second value of each list, here 2, 4 and 6.
        QCOMPARE(D::pointText(labels, {{1, 2}, {3, 4}, {4, 6}}, 1), QStringLiteral("2026-05-02  旧 2 · 新 4 · 总 6"));
    }
};

// A main function written out by hand, in place of a QTest macro, leaves room to set the zone
// before the application object exists.
int main(int argc, char** argv)
{
    // The zone must be in place before Qt reads it.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the changed TZ variable.
    tzset();
    QCoreApplication app(argc, argv);
    StudyDurationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_study_durations.moc"
