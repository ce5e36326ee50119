/*
 * Shows why the session could not be restored and lets the user start the restore again. The
 * button only starts the notifier's initialize(); its outcome comes back as a change of session
 * state, which the listener passes to showState.
 */
#include "features/auth/screens/connection_error_screen.h"

#include "core/async.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "features/auth/providers/auth_provider.h"
#include "shared/widgets/app_background.h"
#include "shared/widgets/app_logo.h"
#include "core/ui/zoomed_length.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// The container is kept by reference and used on every click and state change, so it must outlive
// the page.
ConnectionErrorScreen::ConnectionErrorScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(AppTheme::em(content, 1.7), 0, AppTheme::em(content, 1.7), 0);
    // This stretch and the one after the button keep the group in the middle of the page's height.
    column->addStretch(1);
    column->addWidget(new AppLogo(220, content), 0, Qt::AlignHCenter);
    column->addSpacing(AppTheme::em(content, 1.7));

    auto* icon = new QLabel(content);
    setZoomedIcon(icon, AppIcon::wifiOff, QColor(AppColors::onSurfaceVariant), 48);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(AppTheme::em(content, 1.0));

    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("connectionMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    setTextStyle(m_message, TextStyle::subtitle);
    column->addWidget(m_message);
    column->addSpacing(AppTheme::em(content, 1.7));

    auto* reconnect = new QPushButton(QStringLiteral("重新连接"), content);
    reconnect->setObjectName(QStringLiteral("reconnectButton"));
    column->addWidget(reconnect, 0, Qt::AlignHCenter);
    column->addStretch(1);
    outer->addWidget(new AppBackground(content, this));

    // Always enabled: while the restore runs, the router shows the start-up page instead.
    connect(reconnect, &QPushButton::clicked, this, [this] {
        // The notifier is looked up at each click instead of being kept. A click while another
        // session operation runs has no effect, because initialize() then does nothing.
        fireAndForget(m_container.read(authProvider)->initialize(), "reconnect");
    });
    m_container.listen<AuthNotifier>(authProvider, this, [this](AuthNotifier&) { showState(); });
    // Shows the message that is already there when the page is built; the listener takes care of
    // later changes.
    showState();
}

// The general text stands in only for an absent message; one that is present is shown as it is.
void ConnectionErrorScreen::showState()
{
    const auto& message = m_container.read(authProvider)->state().message();
    m_message->setText(message ? *message : QStringLiteral("无法连接服务器。"));
}

} // namespace qv
