#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace qv {

// The signed-in user as the service describes it.
class User {
public:
    User(QString id, QString email, std::optional<QString> nickName = std::nullopt,
         std::optional<QString> firstName = std::nullopt, std::optional<QString> lastName = std::nullopt);

    // Requires text "id" and "email"; the names may be absent or null. Any other type is a TypeError.
    static User fromJson(const Json& json);
    // The five keys in order, absent names as null.
    Json toJson() const;

    const QString& id() const { return m_id; }
    const QString& email() const { return m_email; }
    const std::optional<QString>& nickName() const { return m_nickName; }
    const std::optional<QString>& firstName() const { return m_firstName; }
    const std::optional<QString>& lastName() const { return m_lastName; }

    // The nickname as stored when it is not blank, else first and last name, else the e-mail.
    QString displayName() const;

    bool operator==(const User&) const = default;

private:
    QString m_id;
    QString m_email;
    std::optional<QString> m_nickName;
    std::optional<QString> m_firstName;
    std::optional<QString> m_lastName;
};

} // namespace qv
