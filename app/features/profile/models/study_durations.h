#pragma once

#include "core/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The study time and card counts of the learning records over a range of calendar days. Days are
// the service's day texts as they come; ranges step by calendar days (QDate), never by 24-hour
// amounts, so a change of daylight saving neither drops nor repeats a day.
namespace StudyDurations {

// The most entries a range may have.
constexpr int maxEntries = 40000;

// A date text read as ISO-8601: with a zone designation the date in UTC, without one the date as
// written. Nothing when it does not parse.
std::optional<QDate> parseDate(const QString& text);
std::optional<QDate> parseDate(const Json* value);
// The day text "yyyy-MM-dd".
QString day(const QDate& date);

struct DayMaps {
    QMap<QString, double> minutes;
    QMap<QString, double> oldCards;
    QMap<QString, double> newCards;
};
// Minutes by day from "durations", and the card counts of "progress" each moved one day earlier.
DayMaps buildMaps(const Json& reply);

// The earliest day of the minutes and old cards, else `today`.
QDate firstDay(const DayMaps& maps, const QDate& today);

// The quick ranges: "最近7天" is today and the six days before.
struct Range {
    QDate start;
    QDate end;
};
Range lastDays(const QDate& today, int days);
Range thisYear(const QDate& today);

// The entries of a range, one per calendar day from start to end; nothing when the range is
// invalid (end before start, or more than maxEntries days).
struct Series {
    QStringList labels;
    QList<double> minutes;
    QList<double> oldCards;
    QList<double> newCards;
    QList<double> totalCards() const;
};
std::optional<Series> series(const DayMaps& maps, const QDate& start, const QDate& end);

QString studyAverageText(const Series& series);
QString cardAverageText(const Series& series);

// The entry under the pointer at x of width; nothing when width is not above 0 or there are no entries.
std::optional<int> pointIndex(double x, double width, int count);
// The read-out of the entry: one series "2024-05-01  12.5 分钟", three "… 旧 1 · 新 2 · 总 3".
QString pointText(const QStringList& labels, const QList<QList<double>>& values, int index);

} // namespace StudyDurations

} // namespace qv
