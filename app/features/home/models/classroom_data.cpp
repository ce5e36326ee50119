/*
 * Turns the classroom data of the service into values ready to show: texts, rows, ranking cards,
 * links and chart series. The functions keep no state and need no order of calls; each takes the
 * JSON it works on and reads it through member() or textOf(), where an absent value becomes JSON
 * null or empty text. Odd or missing data then falls back to an empty list, a default text or no
 * value, except in intensityOf(), which throws.
 */
#include "features/home/models/classroom_data.h"

#include "core/errors.h"
#include "core/network/request_error.h"
#include "core/nice_ticks.h"

#include <algorithm>
#include <cmath>

namespace qv::classroom {

namespace {

const Json kNull;

const Json& member(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    return value ? *value : kNull;
}

// A number from a number, or from text that holds one.
std::optional<double> numberOf(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_null())
        return std::nullopt;
    bool ok = false;
    const double number = textForm(&value).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

QString numberText(double value)
{
    // Whole numbers are printed as integers, since QString::number() would turn 1500000.0 into
    // 1.5e+06. The bounds keep the cast to qint64 within range.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value);
}

struct SeriesSpec {
    const char* key;
    const char* label;
    QRgb colour;
};

} // namespace

QString textForm(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return fromStd(value->get<std::string>());
    // Other values come out as JSON, 5 as "5" and true as "true"; strings are handled above
    // because dump() would put them in quotes.
    return fromStd(value->dump());
}

QString textOf(const Json& object, std::string_view key)
{
    return textForm(jsonMember(object, key));
}

// A fraction is cut off before the comparison, so 50.9 is looked up as 50. A number that is not in
// the list gives 100; a missing value or one held as text throws.
int intensityOf(const Json& data)
{
    const Json& value = member(data, "intensity");
    if (!value.is_number())
        throw TypeError(QStringLiteral("\"intensity\" is not a number"));
    const double number = std::trunc(value.get<double>());
    for (int allowed : intensities) {
        if (number == allowed)
            return allowed;
    }
    return 100;
}

bool isNewStudent(const Json& data)
{
    const Json& value = member(data, "newStudent");
    return value.is_boolean() && value.get<bool>();
}

// A missing, unreadable, negative or infinite value gives the text for no end. Others are rounded
// to whole days: 12.4 gives "12" and 12.5 gives "13".
QString remainingDaysText(const Json& value)
{
    const std::optional<double> days = numberOf(value);
    if (!days || *days < 0 || !std::isfinite(*days))
        return QStringLiteral("无穷多");
    return numberText(std::round(*days));
}

QList<std::pair<QString, QString>> remainingRows(const Json& data)
{
    QList<std::pair<QString, QString>> rows;
    const Json& remaining = member(data, "remaining");
    if (!remaining.is_object())
        return rows;
    for (const auto& [level, value] : remaining.items()) {
        if (value.is_number() && value.get<double>() < 0)
            continue;
        rows.append({fromStd(level), remainingDaysText(value) + QStringLiteral("天")});
    }
    return rows;
}

QString progressTitle(const Json& data)
{
    QString levelPart;
    const Json& remaining = member(data, "remaining");
    if (remaining.is_object()) {
        QString previous;
        for (const auto& [level, value] : remaining.items()) {
            // The first level with a number of zero or more is the current one, and the key before
            // it names the lower end: A1 at -1 and A2 at 12 give "A1-A2", while A1 at 5 gives
            // "零基础-A1". The result depends on the order in which the object hands out its keys.
            if (value.is_number() && value.get<double>() >= 0) {
                levelPart = QStringLiteral("，目前处于“%1-%2”级别")
                                .arg(previous.isEmpty() ? QStringLiteral("零基础") : previous, fromStd(level));
                break;
            }
            previous = fromStd(level);
        }
    }
    const Json& percentage = member(data, "percentage");
    const double share = percentage.is_number() ? percentage.get<double>() : 0.0;
    return QStringLiteral("您已完成") + QString::number(share, 'f', 2) + QStringLiteral("%的")
        + textOf(member(data, "course"), "name") + QStringLiteral("(零基础-C1)的单词卡片的学习") + levelPart
        + QStringLiteral("，按照您过去7天的学习强度，下表总结了您每个级别的剩余学习天数：");
}

QList<RankingCard> rankingCards(const Json& data)
{
    QList<RankingCard> cards;
    const Json& ranking = member(data, "ranking");
    if (!ranking.is_array())
        return cards;
    for (const Json& entry : ranking) {
        if (!entry.is_object())
            continue;
        const auto figure = [&entry](std::string_view key) {
            const Json* value = jsonMember(entry, key);
            return value && !value->is_null() ? textForm(value) : QStringLiteral("0");
        };
        const Json& minutes = member(entry, "minutes");
        // Minutes become hours with one decimal, 90 giving "1.5"; minutes held as text count as 0.
        const double hours = (minutes.is_number() ? minutes.get<double>() : 0.0) / 60.0;
        RankingCard card;
        card.avatar = textOf(entry, "avatar").trimmed();
        card.name = textOf(entry, "name");
        card.course = textOf(entry, "course") + QStringLiteral("课学生");
        card.days = QStringLiteral("已连续上榜") + figure("days") + QStringLiteral("天");
        card.minutes = QStringLiteral("学习时间：") + QString::number(hours, 'f', 1) + QStringLiteral("小时");
        card.cards = QStringLiteral("共学习") + figure("cards") + QStringLiteral("张卡片");
        card.remaining = QStringLiteral("还有") + remainingDaysText(member(entry, "remainingDays"))
            + QStringLiteral("天可完成当前级别");
        cards.append(card);
    }
    return cards;
}

std::optional<QUrl> pictureUrl(const QString& address)
{
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // Only http and https get this far, and http is raised to https, so a returned address has the
    // scheme https.
    url.setScheme(QStringLiteral("https"));
    return url;
}

QUrl serviceAddress(const QUrl& base, const QString& path)
{
    // The path has to bring its own leading slash: those at the end of the base are all removed,
    // which prevents a doubled one.
    QString address = base.toString();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return QUrl(address + path);
}

std::optional<QUrl> placementTestUrl(const Json& data, const QUrl& base)
{
    const QString name = textOf(member(data, "course"), "name");
    QString page;
    if (name == QStringLiteral("德语"))
        page = QStringLiteral("placement-test");
    else if (name == QStringLiteral("英语"))
        page = QStringLiteral("placement-test-english");
    else if (name == QStringLiteral("法语"))
        page = QStringLiteral("placement-test-french");
    else
        return std::nullopt;
    return serviceAddress(base, QStringLiteral("/users/") + page);
}

QList<std::pair<QString, QString>> switchTargets(const Json& data)
{
    QList<std::pair<QString, QString>> targets;
    const QString current = textOf(member(data, "course"), "_id");
    const Json& courses = member(data, "courses");
    if (!courses.is_array())
        return targets;
    for (const Json& course : courses) {
        if (!course.is_object())
            continue;
        // An absent id reads as empty text. With no current course known, current is empty too,
        // and a course without an id is left out.
        const QString id = textOf(course, "_id");
        if (id == current)
            continue;
        targets.append({QStringLiteral("切换到") + textOf(course, "name"), id});
    }
    return targets;
}

std::optional<QUrl> studyGroupUrl(const Json& data)
{
    const QString address = textOf(member(data, "course"), "wechatGroup");
    // Unlike pictureUrl(), this neither trims nor raises the scheme: an http address or a leading
    // blank gives no link.
    if (!address.startsWith(QLatin1String("https://")))
        return std::nullopt;
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString errorText(const std::exception_ptr& error)
{
    // An exception_ptr can be examined only by throwing it again. A null pointer, another kind of
    // exception and a reply without a JSON object all fall through to the last text.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const RequestError& failure) {
        if (failure.response()) {
            if (const Json* body = failure.response()->jsonObject()) {
                const Json* message = jsonMember(*body, "message");
                return message && !message->is_null() ? textForm(message) : QStringLiteral("请求失败");
            }
        }
    } catch (...) {
    }
    return QStringLiteral("无法获取教室数据，请重试。");
}

std::optional<Chart> chart(ChartKind kind, const Json& data)
{
    Chart result;
    const char* rowsKey = nullptr;
    QList<SeriesSpec> specs;
    // Each kind must set rowsKey, which is read below without a check, and its specs; the order of
    // the specs is that of the series.
    switch (kind) {
    case ChartKind::ideal:
        result.title = QStringLiteral("理想学习进度%");
        result.valueCaption = QStringLiteral("百分比");
        result.fill = true;
        rowsKey = "ideal";
        specs = {{"value", "理想学习进度%", 0xFFE91E63}};
        break;
    case ChartKind::history:
        result.title = QStringLiteral("每日学习卡片数量");
        result.valueCaption = QStringLiteral("卡片数量");
        result.fill = true;
        rowsKey = "history";
        specs = {{"oldCards", "复习旧卡片数量", 0xFF4CAF50},
                 {"newCards", "学习新卡片数量", 0xFF2196F3},
                 {"total", "新旧卡片总数", 0xFFE91E63}};
        break;
    case ChartKind::future:
        result.title = QStringLiteral("未来45天每天要复习的单词卡数");
        result.valueCaption = QStringLiteral("卡片数量");
        rowsKey = "future";
        specs = {{"value", "卡片数量", 0xFFF44336}};
        break;
    case ChartKind::week:
        result.title = QStringLiteral("过去一周学习进度");
        result.valueCaption = QStringLiteral("学习时间（分钟）");
        rowsKey = "week";
        specs = {{"value", "学习时间（分钟）", 0xFFF44336}};
        break;
    }
    const Json& rows = member(data, rowsKey);
    const int n = rows.is_array() ? int(rows.size()) : 0;
    if (n == 0)
        return std::nullopt;

    // Anything but a number counts as 0, so each day keeps a point and the positions stay in step
    // with the dates.
    const auto valueOf = [](const Json& row, std::string_view key) {
        const Json& value = member(row, key);
        return value.is_number() ? value.get<double>() : 0.0;
    };
    // Starting at 1 keeps the axis from collapsing when all values are 0: maxValue is then 1.1.
    double largest = 1;
    for (const SeriesSpec& spec : specs)
        result.series.append({QString::fromUtf8(spec.label), QColor::fromRgba(spec.colour), {}});
    for (int i = 0; i < n; ++i) {
        const Json& row = rows[size_t(i)];
        result.dates.append(textOf(row, "date"));
        for (int s = 0; s < specs.size(); ++s) {
            const std::string_view key = specs[s].key;
            // The total of a day is worked out here, from the two counts.
            const double value = key == "total" ? valueOf(row, "newCards") + valueOf(row, "oldCards") : valueOf(row, key);
            result.series[s].points.append(QPointF(i, value));
            largest = std::max(largest, value);
        }
    }
    result.maxValue = largest * 1.1;
    const NiceTicks ticks = niceTicks(result.maxValue);
    result.valueTickInterval = ticks.interval;
    result.valueDecimals = ticks.decimals;
    // Positions run from 0 to n - 1; a single day would give an axis of width 0, so 1 is used.
    result.maxPosition = n >= 2 ? n - 1 : 1;
    // Aims at about six labels: 45 days give ceil(7.5) = 8, so one label every 8 days, and up to 6
    // days give 1.
    result.labelInterval = std::clamp(int(std::ceil(n / 6.0)), 1, 100);
    return result;
}

} // namespace qv::classroom
