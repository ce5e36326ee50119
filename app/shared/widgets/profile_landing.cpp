/*
 * Shows the placeholder page with a sign-out button in the column below its line; a click starts
 * the logout through the app's auth provider.
 */
#include "shared/widgets/profile_landing.h"

#include "core/async.h"
#include "core/providers/providers.h"
#include "features/auth/providers/auth_provider.h"
#include "shared/widgets/placeholder_page.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

ProfileLanding::ProfileLanding(QWidget* parent)
    : QWidget(parent)
{
    QVBoxLayout* extra = buildPlaceholderPage(this, QStringLiteral("我的"));
    auto* logout = new QPushButton(QStringLiteral("退出登录"), this);
    logout->setObjectName(QStringLiteral("logoutButton"));
    extra->addWidget(logout, 0, Qt::AlignHCenter);
    connect(logout, &QPushButton::clicked, this, [] {
        // The container is looked up at each click, and without one the click does nothing.
        if (ProviderContainer* container = ProviderContainer::appContainer())
            fireAndForget(container->read(authProvider)->logout(), "sign-out");
    });
}

} // namespace qv
