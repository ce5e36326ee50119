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

Json parseJson(const QByteArray& bytes)
{
    auto parsed = tryParseJson(bytes);
    if (!parsed)
        throw FormatError(QStringLiteral("Invalid JSON"));
    return std::move(*parsed);
}

std::optional<Json> tryParseJson(const QByteArray& bytes)
{
    Json value = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray dumpJson(const Json& value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace qv
