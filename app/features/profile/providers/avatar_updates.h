#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace qv {

// The avatar uploaded last, and the session it was uploaded under.
struct AvatarUpdate {
    QString token;
    QString url;
};

// The process-wide news of an uploaded avatar, through which the settings page tells every shown
// profile avatar. Never cleared; readers ignore an update made under another session's token.
class AvatarUpdates : public QObject {
    Q_OBJECT
public:
    static AvatarUpdates& instance();

    const std::optional<AvatarUpdate>& value() const { return m_value; }
    // The update's address when it was made under `token` (a non-empty token), else nothing.
    std::optional<QString> urlFor(const QString& token) const;
    void set(QString token, QString url);

Q_SIGNALS:
    void changed();

private:
    using QObject::QObject;
    std::optional<AvatarUpdate> m_value;
};

} // namespace qv
