/*
 * Converts between Qt's text types and the JSON library's, and looks up members without throwing.
 * jsonMember returns a pointer into the object it is given, so the result is good only while that
 * object lives unchanged. Parsing measures the nesting on the raw bytes before the library builds
 * a value.
 */
#include "core/json.h"

#include "core/errors.h"

namespace qv {

std::string toStd(const QString& text)
{
    return text.toStdString();
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

QString jsonString(const Json& value)
{
    return fromStd(value.get_ref<const Json::string_t&>());
}

const Json* jsonMember(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> jsonOptionalString(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return jsonString(*value);
}

bool jsonNestsDeeperThan(const QByteArray& bytes, int limit)
{
    // A plain scan without recursion, so deep input cannot exhaust the stack here. With a limit of
    // 2, "[[]]" passes and "[[[" stops at the third bracket. Whether brackets pair up is left to
    // the parser.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Json parseJson(const QByteArray& bytes)
{
    // tryParseJson repeats this check, but its empty result does not tell why it failed. Checking
    // here gives deep nesting its own message.
    if (jsonNestsDeeperThan(bytes))
        throw FormatError(QStringLiteral("JSON nested too deeply"));
    auto parsed = tryParseJson(bytes);
    if (!parsed)
        throw FormatError(QStringLiteral("Invalid JSON"));
    return std::move(*parsed);
}

std::optional<Json> tryParseJson(const QByteArray& bytes)
{
    if (jsonNestsDeeperThan(bytes))
        return std::nullopt;
    // With exceptions off, the library reports bad input as a discarded value.
    Json value = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray dumpJson(const Json& value)
{
    // An indent of -1 writes everything on one line, and invalid UTF-8 is replaced instead of
    // making dump throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace qv
