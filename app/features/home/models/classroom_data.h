#pragma once

#include "core/json.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <optional>
#include <utility>

namespace qv {

// What the classroom page reads from the "data" object of "/api/v1/classroom". The page keeps the
// object itself; these functions make its texts, tables and charts.
namespace classroom {

// The intensities the selector offers, in percent.
inline constexpr int intensities[] = {50, 60, 70, 80, 90, 100};

// The text form of a value: a string as it stands, null or absent as the empty text, any other
// value as its JSON text.
QString textForm(const Json* value);
QString textOf(const Json& object, std::string_view key);

// "intensity" truncated to an integer, 100 unless it is one of `intensities`. A TypeError when
// it is not a number.
int intensityOf(const Json& data);
bool isNewStudent(const Json& data);

// Days as the page writes them: a number to the nearest whole day; "无穷多" for null, a negative,
// infinite or non-numeric value. Text is read as a number when it holds one.
QString remainingDaysText(const Json& value);

// The rows of the remaining-days table: level and "<days>天", in the reply's key order, without
// the levels whose value is a negative number (those are done).
QList<std::pair<QString, QString>> remainingRows(const Json& data);

// The heading over that table: the share done, the course and the level the learner is in.
QString progressTitle(const Json& data);

// The lines of one ranking card.
struct RankingCard {
    QString avatar;
    QString name;
    QString course;     // "<course>课学生"
    QString days;       // "已连续上榜<days>天"
    QString minutes;    // "学习时间：<hours>小时"
    QString cards;      // "共学习<cards>张卡片"
    QString remaining;  // "还有<days>天可完成当前级别"
};
QList<RankingCard> rankingCards(const Json& data);

// A picture address that may be shown: http and https with a host, always fetched over https.
std::optional<QUrl> pictureUrl(const QString& address);

// `base` followed by `path` (which starts with "/").
QUrl serviceAddress(const QUrl& base, const QString& path);

// The placement test of the current course's language at `base` + "/users/…", if there is one.
std::optional<QUrl> placementTestUrl(const Json& data, const QUrl& base);

// The joined courses other than the current one: label "切换到<name>" and the id as text.
QList<std::pair<QString, QString>> switchTargets(const Json& data);

// The study-group picture, only when its address begins with "https://".
std::optional<QUrl> studyGroupUrl(const Json& data);

// The text a failed load or change shows.
QString errorText(const std::exception_ptr& error);

enum class ChartKind { ideal, history, future, week };

struct ChartSeries {
    QString label;
    QColor colour;
    QList<QPointF> points;
};

// One line chart, ready to draw.
struct Chart {
    QString title;
    QString valueCaption;
    // The area under the last series is filled.
    bool fill = false;
    QList<ChartSeries> series;
    double maxValue = 0;
    // Round steps for the value axis's labels, from 0 up to `maxValue`.
    double valueTickInterval = 1;
    int valueDecimals = 0;
    double maxPosition = 1;
    // A bottom label every this many positions.
    int labelInterval = 1;
    // The "date" of each row.
    QStringList dates;
};

// The chart of `kind` from its rows in `data`; nothing when there are no rows.
std::optional<Chart> chart(ChartKind kind, const Json& data);

} // namespace classroom

} // namespace qv
