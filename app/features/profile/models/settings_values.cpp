/*
 * Converts between the JSON settings map and what the settings page shows or edits: switches,
 * plain texts, the study start time, the daily plan and the time zone. Readers of stored values
 * fall back on a default, a dash or nothing when a value is missing or has another form.
 * studyStartingTime and formatStudyStartingTime are a pair and must agree on the 12-hour text
 * form. The time zone is handled as a position in the fixed list that timeZones returns.
 */
#include "features/profile/models/settings_values.h"

#include <QRegularExpression>

namespace qv::SettingsValues {

namespace {

constexpr int kDefaultHour = 8;

} // namespace

bool isOn(const Json& settings, std::string_view key)
{
    const Json* value = jsonMember(settings, key);
    return value && value->is_boolean() && value->get<bool>();
}

QString valueText(const Json& value)
{
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return QString::fromUtf8(dumpJson(value));
}

QString displayText(const Json& settings, std::string_view key)
{
    const Json* value = jsonMember(settings, key);
    if (!value || value->is_null())
        return QStringLiteral("—");
    return valueText(*value);
}

QTime studyStartingTime(const Json& settings)
{
    const QTime fallback(kDefaultHour, 0);
    const std::optional<QString> stored = jsonOptionalString(settings, "studyStartingTime");
    if (!stored)
        return fallback;
    // The anchors demand the whole text, so "8:05 AM" matches, while "8:05 am" or a text with a
    // trailing line break does not and gives the fallback.
    static const QRegularExpression pattern(QStringLiteral("\\A(\\d+):(\\d+) (AM|PM)\\z"));
    const QRegularExpressionMatch match = pattern.match(*stored);
    if (!match.hasMatch())
        return fallback;
    bool hourOk = false;
    bool minuteOk = false;
    // The pattern puts no limit on the number of digits, so a long run can overflow; the ok flags
    // catch that.
    const qulonglong hourNumber = match.captured(1).toULongLong(&hourOk);
    const qulonglong minute = match.captured(2).toULongLong(&minuteOk);
    // Minutes above 59 name no time of day: such a text counts as no match.
    if (!hourOk || !minuteOk || minute > 59)
        return fallback;
    // The remainder turns 12 into 0 before the PM shift: "12:30 AM" is 0:30, "12:30 PM" is 12:30
    // and "5:45 PM" is 17:45. It also keeps the hour within 0 to 23, as QTime requires.
    const int hour = int(hourNumber % 12) + (match.captured(3) == QLatin1String("PM") ? 12 : 0);
    return QTime(hour, int(minute));
}

QString formatStudyStartingTime(const QTime& time)
{
    const int hour = time.hour();
    // Hours 0 and 12 both print as 12, the inverse of the remainder taken when reading: 0:30 gives
    // "12:30 AM".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(twelve)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

std::optional<int> planMinutes(const QString& text)
{
    // toInt would ignore blanks around the digits; the pattern refuses them, so "+30" passes and "
    // 30" does not.
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?\\d+\\z"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits that do not fit an int pass the pattern and fail here, as do zero and negative
    // numbers.
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

const QList<TimeZoneOption>& timeZones()
{
    // Built on the first call and kept, so the returned reference stays valid. Reordering the
    // entries changes the indexes that timeZoneIndex gives.
    static const QList<TimeZoneOption> zones{
        {QStringLiteral("Pacific/Fiji"), QStringLiteral("斐济时间（东12区）")},
        {QStringLiteral("Pacific/Efate"), QStringLiteral("瓦努阿图时间（东11区）")},
        {QStringLiteral("Australia/Brisbane"), QStringLiteral("布里斯班时间（东10区）")},
        {QStringLiteral("Asia/Tokyo"), QStringLiteral("东京时间（东9区）")},
        {QStringLiteral("Asia/Shanghai"), QStringLiteral("北京时间（东8区）")},
        {QStringLiteral("Asia/Bangkok"), QStringLiteral("曼谷时间（东7区）")},
        {QStringLiteral("Asia/Almaty"), QStringLiteral("阿拉木图时间（东6区）")},
        {QStringLiteral("Asia/Tashkent"), QStringLiteral("塔什干时间（东5区）")},
        {QStringLiteral("Asia/Dubai"), QStringLiteral("迪拜时间（东4区）")},
        {QStringLiteral("Asia/Istanbul"), QStringLiteral("伊斯坦布尔时间（东3区）")},
        {QStringLiteral("Africa/Cairo"), QStringLiteral("开罗时间（东2区）")},
        {QStringLiteral("Africa/Algiers"), QStringLiteral("阿尔及尔时间（东1区）")},
        {QStringLiteral("Atlantic/Reykjavik"), QStringLiteral("格林威治标准时间")},
        {QStringLiteral("Atlantic/Cape_Verde"), QStringLiteral("普拉亚时间（西1区）")},
        {QStringLiteral("America/Argentina/Buenos_Aires"), QStringLiteral("布宜诺斯艾利斯时间（西3区）")},
        {QStringLiteral("America/Puerto_Rico"), QStringLiteral("波多黎各时间（西4区）")},
        {QStringLiteral("America/Jamaica"), QStringLiteral("金斯敦时间（西5区）")},
        {QStringLiteral("America/Guatemala"), QStringLiteral("危地马拉城时间（西6区）")},
        {QStringLiteral("America/Phoenix"), QStringLiteral("凤凰城时间（西7区）")},
        {QStringLiteral("US/Hawaii"), QStringLiteral("夏威夷时间（西10区）")},
        {QStringLiteral("Europe/Berlin"), QStringLiteral("柏林时间")},
        {QStringLiteral("Europe/Lisbon"), QStringLiteral("里斯本时间")},
        {QStringLiteral("America/New_York"), QStringLiteral("纽约时间")},
        {QStringLiteral("America/Chicago"), QStringLiteral("芝加哥时间")},
        {QStringLiteral("America/Los_Angeles"), QStringLiteral("洛杉矶时间")},
    };
    return zones;
}

std::optional<int> timeZoneIndex(const Json& settings)
{
    const std::optional<QString> stored = jsonOptionalString(settings, "timezone");
    if (!stored)
        return std::nullopt;
    const QList<TimeZoneOption>& zones = timeZones();
    for (int i = 0; i < zones.size(); ++i) {
        // Identifiers are compared as text, so another name for the same zone is not found:
        // "Pacific/Honolulu" does not select "US/Hawaii".
        if (zones.at(i).id == *stored)
            return i;
    }
    return std::nullopt;
}

} // namespace qv::SettingsValues
