/*
 * Turns the learning records reply into values per calendar day for a chart, with its average
 * lines and the read-out under the pointer. buildMaps collects minutes and card counts under day
 * texts, series lays a date range over those maps, and the text functions work on the result. The
 * day text "yyyy-MM-dd" is the shared key: series finds only entries stored under exactly that
 * form. Days are stepped as QDate values, and a day with no entry becomes zero.
 */
#include "features/profile/models/study_durations.h"

#include "features/profile/models/records_values.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace qv::StudyDurations {

std::optional<QDate> parseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d\\d(:?\\d\\d)?)\\z"));
    // Only the part after the ten date characters is searched, so the dashes of the date itself
    // cannot pass for an offset.
    const bool zoned = zone.match(trimmed.mid(10)).hasMatch();
    // A time without a zone is read as written: a local time that the clocks skip (the hour of
    // a change to summer time) still names its day.
    const QDateTime when = QDateTime::fromString(zoned ? trimmed : trimmed + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    // "2024-05-01T23:30:00-05:00" is 04:30 UTC on the next day and gives 2024-05-02; without the
    // offset it stays on 2024-05-01.
    return when.toUTC().date();
}

std::optional<QDate> parseDate(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return parseDate(value->is_string() ? jsonString(*value) : RecordsValues::plain(value));
}

QString day(const QDate& date)
{
    return date.toString(Qt::ISODate).left(10);
}

DayMaps buildMaps(const Json& reply)
{
    DayMaps maps;
    if (const Json* durations = jsonMember(reply, "durations"); durations && durations->is_array()) {
        for (const Json& row : *durations) {
            const Json* id = jsonMember(row, "_id");
            if (!id || !id->is_object())
                continue;
            const QString key = RecordsValues::plain(jsonMember(*id, "createdAt"));
            // Several rows of one day add up. The length is divided by 60 to give minutes, so 90
            // adds 1.5. The key is the reply's own text and is not parsed here.
            maps.minutes[key] += RecordsValues::number(jsonMember(row, "length")) / 60.0;
        }
    }
    const Json* progress = jsonMember(reply, "progress");
    const Json* dates = progress ? jsonMember(*progress, "numberOfCardsDates") : nullptr;
    if (!dates || !dates->is_array())
        return maps;
    const Json* olds = jsonMember(*progress, "numbersOfOldCardsDaily");
    const Json* news = jsonMember(*progress, "numbersOfNewCardsDaily");
    // The count lists may be shorter than the dates or absent; a null from here reads as 0 in
    // number.
    const auto at = [](const Json* list, std::size_t i) -> const Json* {
        return list && list->is_array() && i < list->size() ? &(*list)[i] : nullptr;
    };
    for (std::size_t i = 0; i < dates->size(); ++i) {
        const std::optional<QDate> date = parseDate(&(*dates)[i]);
        // Skipping a date does not shift the others, since the same index reads all three lists.
        if (!date)
            continue;
        // The service dates a day's cards on the morning after: they belong to the day before.
        const QString key = day(date->addDays(-1));
        // A date of 2024-05-02 adds its counts to 2024-05-01. Both card maps get the same keys,
        // which lets firstDay look at the old cards alone.
        maps.oldCards[key] += RecordsValues::number(at(olds, i));
        maps.newCards[key] += RecordsValues::number(at(news, i));
    }
    return maps;
}

QDate firstDay(const DayMaps& maps, const QDate& today)
{
    std::optional<QString> smallest;
    // Texts of the form "yyyy-MM-dd" sort in calendar order, so the first key of a map is its
    // earliest day.
    for (const QMap<QString, double>* map : {&maps.minutes, &maps.oldCards})
        if (!map->isEmpty() && (!smallest || map->firstKey() < *smallest))
            smallest = map->firstKey();
    if (!smallest)
        return today;
    return parseDate(*smallest).value_or(today);
}

Range lastDays(const QDate& today, int days)
{
    // Both ends count, hence one less: 7 days up to 2024-05-07 start on 2024-05-01.
    return {today.addDays(-(days - 1)), today};
}

Range thisYear(const QDate& today)
{
    return {QDate(today.year(), 1, 1), today};
}

QList<double> Series::totalCards() const
{
    QList<double> total;
    for (int i = 0; i < oldCards.size(); ++i)
        total.append(oldCards[i] + newCards.value(i));
    return total;
}

std::optional<Series> series(const DayMaps& maps, const QDate& start, const QDate& end)
{
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    const qint64 days = start.daysTo(end);
    // The range holds days + 1 entries, so a single day gives 1 and an end before the start gives
    // 0 or less. Checking first bounds the loop and the lists it fills.
    if (days + 1 < 1 || days + 1 > maxEntries)
        return std::nullopt;
    Series s;
    for (qint64 i = 0; i <= days; ++i) {
        const QString label = day(start.addDays(i));
        s.labels.append(label);
        s.minutes.append(maps.minutes.value(label));
        s.oldCards.append(maps.oldCards.value(label));
        s.newCards.append(maps.newCards.value(label));
    }
    return s;
}

namespace {
double sum(const QList<double>& values)
{
    double total = 0;
    for (double v : values)
        total += v;
    return total;
}
} // namespace

QString studyAverageText(const Series& series)
{
    // series returns at least one label, so its results never divide by zero here. Two days of 30
    // and 90 minutes give 2.00 hours in all and 1.00 a day.
    const double n = series.labels.size();
    const double hours = sum(series.minutes) / 60.0;
    return QStringLiteral("平均每天学习 %1 小时，共 %2 小时。")
        .arg(QString::number(hours / n, 'f', 2), QString::number(hours, 'f', 2));
}

QString cardAverageText(const Series& series)
{
    const double n = series.labels.size();
    return QStringLiteral("平均每天复习 %1 张旧卡片，学习 %2 张新卡片。")
        .arg(QString::number(sum(series.oldCards) / n, 'f', 0), QString::number(sum(series.newCards) / n, 'f', 0));
}

std::optional<int> pointIndex(double x, double width, int count)
{
    // Written as a negation so that a NaN width is refused too.
    if (!(width > 0) || count <= 0)
        return std::nullopt;
    // The first entry lies at x = 0 and the last at the full width: with 4 entries over 300, x =
    // 140 gives 1.4 and so index 1.
    const double raw = std::round(x / width * (count - 1));
    // A pointer dragged past either edge keeps the nearest end entry.
    return std::clamp(int(raw), 0, count - 1);
}

QString pointText(const QStringList& labels, const QList<QList<double>>& values, int index)
{
    // A single list holds minutes and shows one decimal; otherwise the lists are card counts in
    // the order old, new, total, shown whole.
    const int decimals = values.size() == 1 ? 1 : 0;
    QStringList texts;
    for (const QList<double>& series : values)
        texts.append(QString::number(series.value(index), 'f', decimals));
    QString text = labels.value(index) + QStringLiteral("  ");
    if (texts.size() == 1)
        return text + texts[0] + QStringLiteral(" 分钟");
    return text + QStringLiteral("旧 %1 · 新 %2 · 总 %3").arg(texts.value(0), texts.value(1), texts.value(2));
}

} // namespace qv::StudyDurations
