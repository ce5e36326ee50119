#include "features/home/models/home_data.h"

#include "core/errors.h"

#include <cmath>

namespace qv {

namespace {

TypeError wrongKind(std::string_view key, const char* expected)
{
    return TypeError(QStringLiteral("\"%1\" is not %2").arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                                            QLatin1String(expected)));
}

// An object member that may be absent or null; any other kind than an object is a TypeError.
const Json* optionalObject(const Json& parent, std::string_view key)
{
    const Json* value = jsonMember(parent, key);
    if (!value || value->is_null())
        return nullptr;
    if (!value->is_object())
        throw wrongKind(key, "an object");
    return value;
}

const Json& requiredObject(const Json& parent, std::string_view key)
{
    const Json* value = jsonMember(parent, key);
    if (!value || !value->is_object())
        throw wrongKind(key, "an object");
    return *value;
}

bool requiredBool(const Json& parent, std::string_view key)
{
    const Json* value = jsonMember(parent, key);
    if (!value || !value->is_boolean())
        throw wrongKind(key, "a boolean");
    return value->get<bool>();
}

// A number (truncated towards zero) or null/absent.
std::optional<int> optionalCount(const Json& parent, std::string_view key)
{
    const Json* value = jsonMember(parent, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number())
        throw wrongKind(key, "a number");
    const double number = std::trunc(value->get<double>());
    if (!std::isfinite(number) || number > 2147483647.0 || number < -2147483648.0)
        throw wrongKind(key, "a count");
    return int(number);
}

// The text form of any value, parsed as an ISO 8601 date-time (local time without a zone).
std::optional<QDateTime> dateTimeOf(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump());
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

TodayData TodayData::fromJson(const Json& json)
{
    if (!json.is_object())
        throw wrongKind("today", "an object");
    TodayData today;
    today.newCards = optionalCount(json, "newCards");
    today.reviewCards = optionalCount(json, "reviewCards");
    today.learningSeconds = optionalCount(json, "learningSeconds");
    if (const Json* recommended = optionalObject(json, "recommendedCards")) {
        today.recommendedMin = optionalCount(*recommended, "min");
        today.recommendedMax = optionalCount(*recommended, "max");
    }
    return today;
}

HomeData HomeData::fromJson(const Json& json)
{
    if (!json.is_object())
        throw wrongKind("data", "an object");
    HomeData data;
    if (const Json* course = optionalObject(json, "currentCourse")) {
        const Json* name = jsonMember(*course, "name");
        if (name && !name->is_null()) {
            if (!name->is_string())
                throw wrongKind("name", "text");
            data.courseName = fromStd(name->get<std::string>());
        }
    }
    const Json& subscription = requiredObject(json, "subscription");
    data.active = requiredBool(subscription, "active");
    data.frozen = requiredBool(subscription, "frozen");
    data.expiresAt = dateTimeOf(jsonMember(subscription, "expiresAt"));
    const Json* studyDate = jsonMember(json, "studyDate");
    if (!studyDate || !studyDate->is_string())
        throw wrongKind("studyDate", "text");
    data.studyDate = fromStd(studyDate->get<std::string>());
    if (const Json* today = optionalObject(json, "today"))
        data.today = TodayData::fromJson(*today);
    return data;
}

std::optional<int> HomeData::total() const
{
    if (!today || !today->newCards || !today->reviewCards)
        return std::nullopt;
    return *today->newCards + *today->reviewCards;
}

std::optional<double> HomeData::progress() const
{
    const std::optional<int> sum = total();
    if (!sum || !today->recommendedMin || *today->recommendedMin < 1)
        return std::nullopt;
    return std::clamp(double(*sum) / double(*today->recommendedMin), 0.0, 1.0);
}

QString HomeData::minutesText() const
{
    if (!today || !today->learningSeconds)
        return kMissingFigure;
    // std::lround rounds halves away from zero.
    return QString::number(std::lround(double(*today->learningSeconds) / 60.0)) + QStringLiteral(" 分钟");
}

std::optional<QString> HomeData::recommendedText() const
{
    if (!today || !today->recommendedMin || !today->recommendedMax)
        return std::nullopt;
    const int min = *today->recommendedMin;
    const int max = *today->recommendedMax;
    if (min == max)
        return QStringLiteral("每日推荐 %1 张卡片").arg(min);
    return QStringLiteral("每日推荐 %1\u2013%2 张卡片").arg(min).arg(max);
}

QString HomeData::expiryText() const
{
    if (!expiresAt)
        return kMissingFigure;
    const QDate beijing = expiresAt->toUTC().addSecs(8 * 3600).date();
    return QStringLiteral("%1年%2月%3日").arg(beijing.year()).arg(beijing.month()).arg(beijing.day());
}

} // namespace qv
