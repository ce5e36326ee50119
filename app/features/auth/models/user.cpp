/*
 * Reads a user from JSON, writes it back and picks the name to show. The helpers decide what each
 * member may be: requiredText() for those that must be there, optionalText() for the names, where
 * absent and null mean the same.
 */
#include "features/auth/models/user.h"

#include "core/errors.h"

namespace qv {

namespace {

QString requiredText(const Json& json, std::string_view key)
{
    const Json* value = jsonMember(json, key);
    if (!value || !value->is_string())
        throw TypeError(QStringLiteral("Expected text under \"%1\"").arg(QLatin1String(key.data(), qsizetype(key.size()))));
    return jsonString(*value);
}

std::optional<QString> optionalText(const Json& json, std::string_view key)
{
    const Json* value = jsonMember(json, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw TypeError(QStringLiteral("Expected text or null under \"%1\"").arg(QLatin1String(key.data(), qsizetype(key.size()))));
    return jsonString(*value);
}

Json textOrNull(const std::optional<QString>& text)
{
    // Null, not a missing key; optionalText() reads it back as no name, so an absent name survives
    // toJson() and fromJson().
    return text ? Json(toStd(*text)) : Json(nullptr);
}

} // namespace

User::User(QString id, QString email, std::optional<QString> nickName, std::optional<QString> firstName,
           std::optional<QString> lastName)
    : m_id(std::move(id))
    , m_email(std::move(email))
    , m_nickName(std::move(nickName))
    , m_firstName(std::move(firstName))
    , m_lastName(std::move(lastName))
{
}

User User::fromJson(const Json& json)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("Expected a user object"));
    return User(requiredText(json, "id"), requiredText(json, "email"), optionalText(json, "nickName"),
                optionalText(json, "firstName"), optionalText(json, "lastName"));
}

Json User::toJson() const
{
    Json json = Json::object();
    json["id"] = toStd(m_id);
    json["email"] = toStd(m_email);
    json["nickName"] = textOrNull(m_nickName);
    json["firstName"] = textOrNull(m_firstName);
    json["lastName"] = textOrNull(m_lastName);
    return json;
}

QString User::displayName() const
{
    // Trimmed just for the test: a nickname of spaces is passed over.
    if (m_nickName && !m_nickName->trimmed().isEmpty())
        return *m_nickName;
    // Trimming drops the joining space when a part is missing: "Ann" alone gives "Ann", and with
    // neither part the result is empty and the e-mail is used.
    const QString fullName = (m_firstName.value_or(QString()) + QLatin1Char(' ') + m_lastName.value_or(QString())).trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return m_email;
}

} // namespace qv
