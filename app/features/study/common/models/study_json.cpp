/*
 * Checks the type of a JSON value before copying it out; the reference overloads forward to the
 * pointer ones, so each rule stands in one place.
 */
#include "features/study/common/models/study_json.h"

#include "core/errors.h"

namespace qv {

std::optional<Json> object(const Json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    return *value;
}

std::optional<Json> object(const Json& value)
{
    return object(&value);
}

Json requiredObject(const Json* value)
{
    if (!value || !value->is_object())
        throw FormatError(QStringLiteral("Expected JSON object"));
    return *value;
}

Json requiredObject(const Json& value)
{
    return requiredObject(&value);
}

QString requiredString(const Json* value)
{
    // The order counts: get_ref throws its own error on a value that is not a string, so is_string
    // must come first.
    if (!value || !value->is_string() || value->get_ref<const Json::string_t&>().empty())
        throw FormatError(QStringLiteral("Expected nonempty string"));
    return jsonString(*value);
}

QString requiredString(const Json& value)
{
    return requiredString(&value);
}

QStringList requiredStrings(const Json* value)
{
    return items(value, [](const Json& item) { return requiredString(item); });
}

} // namespace qv
