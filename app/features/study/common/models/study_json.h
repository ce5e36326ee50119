#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

namespace qv {

// The JSON readers shared by the study records and the flashcard screen. A `const Json*` argument
// is a value that may be absent (nullptr, as `jsonMember` gives it); absent reads like null.

// A copy of a JSON object; nothing for any other value, null and absent included.
std::optional<Json> object(const Json* value);
std::optional<Json> object(const Json& value);

// A copy of a JSON object. Throws FormatError "Expected JSON object" for any other value.
Json requiredObject(const Json* value);
Json requiredObject(const Json& value);

// The text of a string of at least one character (not trimmed: " " passes).
// Throws FormatError "Expected nonempty string" for anything else, the empty string included.
QString requiredString(const Json* value);
QString requiredString(const Json& value);

// A JSON list converted item by item, in order; an empty list for any other value.
// An item that `convert` refuses throws its error and the whole read fails (no item is skipped).
template <class Convert>
auto items(const Json* value, Convert convert) -> QList<std::decay_t<std::invoke_result_t<Convert&, const Json&>>>
{
    QList<std::decay_t<std::invoke_result_t<Convert&, const Json&>>> result;
    if (!value || !value->is_array())
        return result;
    result.reserve(qsizetype(value->size()));
    for (const Json& item : *value)
        result.append(convert(item));
    return result;
}

template <class Convert> auto items(const Json& value, Convert convert)
{
    return items(&value, std::move(convert));
}

// `items` of texts, each through `requiredString`.
QStringList requiredStrings(const Json* value);

} // namespace qv
