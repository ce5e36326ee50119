#include "quillavern_app.h"

#include "app_pages.h"

#include "core/async.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/toolkit_translations.h"
#include "core/ui/desktop_zoom.h"
#include "core/ui/desktop_zoom_frame.h"
#include "core/ui/dialog_backdrop.h"
#include "core/ui/slider_wheel_guard.h"
#include "features/auth/providers/auth_provider.h"
#include "features/study/page/providers/study_providers.h"
#include "shared/widgets/network_status_banner.h"
#include "shared/widgets/player_navigation_color.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// How long the session restore waits for the first frame at most.
constexpr std::chrono::milliseconds firstFrameWait{500};

} // namespace

QuillavernApp::QuillavernApp(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setWindowTitle(QStringLiteral("Quillavern"));
    // The save-queue lifecycle follows the session from the first frame on.
    m_container.read(studyQueueProvider);
    // The keychain answers in its own time: the stored token is read while the first frame is made,
    // and the restore after it takes what was read.
    m_container.read(authProvider)->readTokenAhead();

    auto router = m_container.read(appRouterProvider);
    // The listening player's colour tints the navigation bar.
    Router* routerPtr = router.get();
    connect(&playerNavigationColor(), &PlayerNavigationColor::changed, this,
            [routerPtr](std::optional<QColor> color) { routerPtr->setPlayerNavigationColor(color); });
    routerPtr->setPlayerNavigationColor(playerNavigationColor().value());
    auto* zoomFrame = new DesktopZoomFrame(router->view());
    auto* banner = new NetworkStatusBanner(zoomFrame, this);
    connect(banner, &NetworkStatusBanner::onRecovered, this, &QuillavernApp::recovered);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
}

void QuillavernApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The connection for the session check is opened while the first frame is drawn (the TLS
    // library is ready by now, or nearly). A window never shown opens none.
    m_container.read(authProvider)->connectAhead();
    // A window that is not drawn at once (started minimised, or on a display that is slow to map
    // it) still restores the session.
    QPointer<QuillavernApp> self(this);
    QTimer::singleShot(firstFrameWait, this, [self] {
        if (self)
            self->startSessionRestore();
    });
}

void QuillavernApp::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The session restore starts after the first frame (the pages are drawn after the root, and
    // the frame is handed to the screen before the event loop turns), so the start-up page is on
    // screen meanwhile and nothing the restore loads delays it.
    if (!m_started) {
        QPointer<QuillavernApp> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->startSessionRestore();
        });
    }
}

void QuillavernApp::startSessionRestore()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(m_container.read(authProvider)->initialize(), "session restore");
}

void QuillavernApp::recovered()
{
    if (auto queue = m_container.read(studyQueueProvider)->queue())
        queue->resumeAfterNetworkRecovery();
}

void installRoot(QMainWindow* window)
{
    // The session restore's first request is a secure one.
    HttpClient::prepareTlsInBackground();
    try {
        DesktopZoom::restore();
    } catch (...) {
        qDebug() << "qv: page zoom not restored; using 100 %";
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installToolkitTranslations();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        AppTheme::apply(*app);
        installDialogBackdrop(*app);
        installSliderWheelGuard(*app);
    }

    // One container for the app, living as long as the window (never in static storage).
    auto* container = new ProviderContainer(window);
    ProviderContainer::setAppContainer(container);
    container->overrideProvider(pageRegistryProvider, [container](Ref&) { return appPages(*container); });
    window->setWindowTitle(QStringLiteral("Quillavern"));
    auto* root = new QuillavernApp(*container, window);
    // The root's last child: its pages go first, then the providers they used.
    container->setParent(root);
    window->setCentralWidget(root);
}

} // namespace qv
