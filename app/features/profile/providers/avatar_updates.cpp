#include "features/profile/providers/avatar_updates.h"

#include <QCoreApplication>
#include <QPointer>

namespace qv {

AvatarUpdates& AvatarUpdates::instance()
{
    // Lives as long as the application object; a process without one keeps it to the end.
    static QPointer<AvatarUpdates> updates;
    if (!updates)
        updates = new AvatarUpdates(QCoreApplication::instance());
    return *updates;
}

std::optional<QString> AvatarUpdates::urlFor(const QString& token) const
{
    if (!m_value || token.isEmpty() || m_value->token != token)
        return std::nullopt;
    return m_value->url;
}

void AvatarUpdates::set(QString token, QString url)
{
    m_value = AvatarUpdate{std::move(token), std::move(url)};
    Q_EMIT changed();
}

} // namespace qv
