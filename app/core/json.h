#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The service's JSON: keeps key order, tells integers from reals, throws on wrong types.
using Json = nlohmann::ordered_json;

std::string toStd(const QString& text);
QString fromStd(const std::string& text);

// The text of a JSON string; a type error (nlohmann) for any other value.
QString jsonString(const Json& value);

// The member `key` of an object, or nullptr when `object` is not an object or lacks it.
const Json* jsonMember(const Json& object, std::string_view key);

// The text under `key` when it is present and a string; nothing for absent, null or any other type.
std::optional<QString> jsonOptionalString(const Json& object, std::string_view key);

// Arrays and objects nested deeper than this are refused before anything walks them: copying
// or comparing such a value recurses once per level and would exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;
// True when the arrays and objects of `bytes` nest deeper than `limit` (text in strings ignored).
bool jsonNestsDeeperThan(const QByteArray& bytes, int limit = kMaxJsonDepth);

// Parses JSON; a FormatError with a short text when the bytes are not JSON or nest too deeply.
Json parseJson(const QByteArray& bytes);
// Parses JSON; nothing when the bytes are not JSON or nest deeper than kMaxJsonDepth.
std::optional<Json> tryParseJson(const QByteArray& bytes);
QByteArray dumpJson(const Json& value);

} // namespace qv
