#include "features/profile/screens/profile_avatar.h"

#include "core/async.h"
#include "core/session.h"
#include "features/profile/providers/avatar_updates.h"
#include "features/profile/screens/circle_avatar.h"
#include "features/profile/services/settings_service.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

ProfileAvatar::ProfileAvatar(QWidget* parent)
    : QWidget(parent)
    , m_circle(new CircleAvatar(CircleAvatar::Placeholder::person, this))
{
    setObjectName(QStringLiteral("profileAvatar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_circle);
    // The connection ends with this widget.
    connect(&AvatarUpdates::instance(), &AvatarUpdates::changed, this, &ProfileAvatar::changed);
    fireAndForget(loadAvatar(), "profile avatar");
}

QCoro::Task<void> ProfileAvatar::loadAvatar()
{
    QPointer<ProfileAvatar> self(this);
    const QString token = activeAuthToken();
    std::optional<QString> stored;
    try {
        stored = co_await SettingsService::avatarUrl();
    } catch (...) {
        // Nothing is reported: the avatar keeps what it shows.
        co_return;
    }
    if (!self || activeAuthToken() != token)
        co_return;
    // An upload of this session wins over a settings reply that may still hold the old address.
    const std::optional<QString> uploaded = AvatarUpdates::instance().urlFor(token);
    self->showUrl(uploaded ? uploaded : stored);
}

void ProfileAvatar::changed()
{
    if (const std::optional<QString> url = AvatarUpdates::instance().urlFor(activeAuthToken()))
        showUrl(url);
}

void ProfileAvatar::showUrl(std::optional<QString> url)
{
    m_avatarUrl = std::move(url);
    m_circle->setUrl(m_avatarUrl);
}

} // namespace qv
