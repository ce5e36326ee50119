#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QTime>

#include <optional>
#include <string_view>

namespace qv {

// How the settings page reads and writes the values of the service's settings map.
namespace SettingsValues {

// On only when the value under `key` is exactly true.
bool isOn(const Json& settings, std::string_view key);

// A value as the page shows it: a text as it stands, any other value in its JSON form;
// "—" when the key is missing or null.
QString displayText(const Json& settings, std::string_view key);
// One value as text (a text as it stands, anything else in its JSON form).
QString valueText(const Json& value);

// The stored start time ("8:05 AM"): the time it names, or 8:00 when the text is missing, does not
// have the form "<hour>:<minutes> AM|PM" or names minutes above 59.
QTime studyStartingTime(const Json& settings);
// A time as the service stores it: "8:05 AM", "12:30 AM", "5:45 PM".
QString formatStudyStartingTime(const QTime& time);

// The entered daily plan in minutes: an integer of at least 1, or nothing.
std::optional<int> planMinutes(const QString& text);

struct TimeZoneOption {
    QString id;
    QString label;
};
// The time zones the learner can choose, in the order shown.
const QList<TimeZoneOption>& timeZones();
// The index of the stored "timezone" in `timeZones()`, or nothing when it is not one of them.
std::optional<int> timeZoneIndex(const Json& settings);

} // namespace SettingsValues

} // namespace qv
