/*
 * Hosts a web view under a loading bar and a back row, and turns the view's callbacks into widget
 * state. A load passes through startLoading, updateProgress and finishLoading; a successful
 * pageFinished also refreshes the back row and injects the zoom and theme scripts, and theme
 * reports return through channelMessage. Leaving hangs on m_pendingStop: once that task exists,
 * isReleasing() is true, and new load starts, progress and back steps are ignored. The widget can
 * vanish during a wait or a call to outside code, so guards are checked again afterwards.
 */
#include "shared/pages/read_lecture_player.h"

#include "core/config.h"
#include "core/platform/open_in_browser.h"
#include "core/platform/platform.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/ui/desktop_zoom.h"
#include "core/ui/snack_bar.h"
#include "core/pages/page_contract.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

const QString backFailed = QStringLiteral("无法返回上一页，请重试。");

// Runs a script whose value and failure do not matter.
QCoro::Task<void> runIgnoringFailure(std::shared_ptr<WebView> view, QString script)
{
    // The coroutine has its own shared pointer to the view, so the view stays alive until the
    // script ends, even if the player is destroyed meanwhile.
    try {
        co_await view->runScript(std::move(script), config().pageViewer.scriptWait);
    } catch (...) {
    }
}

} // namespace

ReadLecturePlayer::ReadLecturePlayer(QUrl url, std::function<void(bool dark)> onDarkChanged, QWidget* parent)
    : QWidget(parent)
    , m_onDarkChanged(std::move(onDarkChanged))
{
    setObjectName(QStringLiteral("readLecturePlayer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_backRow = new QWidget(this);
    auto* backLayout = new QHBoxLayout(m_backRow);
    backLayout->setContentsMargins(AppTheme::em(this, 0.5), AppTheme::em(this, 0.25), 0, AppTheme::em(this, 0.25));
    m_backButton = new QPushButton(QStringLiteral("返回上一页"), m_backRow);
    m_backButton->setObjectName(QStringLiteral("pageBack"));
    setButtonStyle(m_backButton, ButtonStyle::text);
    connect(m_backButton, &QPushButton::clicked, this, [this] { webBack(); });
    backLayout->addWidget(m_backButton);
    backLayout->addStretch(1);
    m_backRow->hide();
    column->addWidget(m_backRow);

    connect(&DesktopZoom::instance(), &DesktopZoom::percentChanged, this, [this] { applyZoom(); });

    // Creation may throw. m_view then stays null, a text takes the view's place, and the other
    // methods must cope without a view.
    try {
        m_view = std::shared_ptr<WebView>(Platform::createWebView());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Quillavern: no web view: %1").arg(QString::fromUtf8(e.what()));
    }
    if (m_view) {
        WebView::Callbacks callbacks;
        // These callbacks capture the bare `this`, while the shared view can outlive the player;
        // the destructor therefore replaces them with an empty set.
        callbacks.loadStarted = [this] { startLoading(); };
        callbacks.loadProgress = [this](int percent) { updateProgress(percent); };
        callbacks.loadFinished = [this](bool ok) { pageFinished(ok); };
        callbacks.urlChanged = [this](const QUrl&) { refreshBack(); };
        callbacks.channelMessage = [this](const QString& channel, const QString& message) { channelMessage(channel, message); };
        m_view->setCallbacks(std::move(callbacks));
        WebView::Channels channels;
        channels.names = {QLatin1String(page_contract::teachingVideoChannel), QLatin1String(page_contract::adviceLinkChannel),
                          QLatin1String(page_contract::pageThemeChannel)};
        channels.trustedOrigin = config().baseUrl;
        m_view->setChannels(channels);
        column->addWidget(m_view->widget(), 1);
    } else {
        auto* missing = new QLabel(QStringLiteral("页面加载失败，请重试。"), this);
        missing->setObjectName(QStringLiteral("pageUnavailable"));
        missing->setAlignment(Qt::AlignCenter);
        setTextStyle(missing, TextStyle::body);
        column->addWidget(missing, 1);
    }

    // The bar is not in the layout: it floats over the top edge, placed by resizeEvent, and lets
    // clicks through to what lies below.
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pageLoading"));
    m_bar->setTextVisible(false);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    showBar();

    auto* back = new QShortcut(QKeySequence::Back, this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { fireAndForget(requestBack(), "page back request"); });

    if (m_view) {
        m_view->load(url);
    } else {
        // m_loading starts as true and no load will ever end it here, so it is cleared by hand to
        // hide the bar.
        m_loading = false;
        showBar();
    }
}

ReadLecturePlayer::~ReadLecturePlayer()
{
    m_disposed = true;
    if (!m_view)
        return;
    m_view->setCallbacks({});
    // The web view lives on until the media stop has ended; it leaves this widget first.
    if (QWidget* view = m_view->widget()) {
        // Left as a child, the view's widget would be deleted together with this one while the
        // media stop still needs it.
        view->hide();
        view->setParent(nullptr);
    }
    // A stop already begun by a back request is not started again. A new one gets its own
    // reference to the view.
    if (!m_pendingStop.isValid())
        m_pendingStop = SharedTask<void>(releaseMedia(m_view));
}

bool ReadLecturePlayer::mounted() const
{
    if (m_disposed)
        return false;
    // A removed page can still exist as a widget, and the mark may sit on this widget or on an
    // ancestor, so the whole parent chain is asked.
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (Navigator::isRemoved(w))
            return false;
    }
    return true;
}

void ReadLecturePlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
}

void ReadLecturePlayer::showBar()
{
    m_bar->setVisible(m_loading);
    if (m_progress > 0) {
        m_bar->setRange(0, 100);
        m_bar->setValue(m_progress);
    } else {
        m_bar->setRange(0, 0); // runs without a value
    }
    // The web view is a sibling, so the bar must be raised to stay visible above it.
    m_bar->raise();
}

void ReadLecturePlayer::startLoading()
{
    if (!mounted() || isReleasing())
        return;
    m_loading = true;
    m_progress = 0;
    showBar();
}

void ReadLecturePlayer::updateProgress(int percent)
{
    if (!mounted() || isReleasing() || !m_loading)
        return;
    // 100 percent ends the load without waiting for the finished callback; later progress is then
    // dropped because m_loading is false, and a second finishLoading does nothing.
    if (percent >= 100) {
        finishLoading();
        return;
    }
    m_progress = std::clamp(percent, 0, 100);
    showBar();
}

void ReadLecturePlayer::finishLoading()
{
    if (!mounted() || !m_loading)
        return;
    m_loading = false;
    showBar();
}

void ReadLecturePlayer::pageFinished(bool ok)
{
    // A failure is announced only while the viewer is in use; during the media stop it stays
    // silent.
    if (!ok) {
        if (!mounted() || isReleasing())
            return;
        finishLoading();
        showSnackBar(this, QStringLiteral("页面加载失败，请重试。"));
        return;
    }
    finishLoading();
    refreshBack();
    applyZoom();
    // Scripts run in one document are gone in the next, so the observer, like the zoom, is applied
    // after each successful load.
    runQuietly(page_contract::themeObserverScript());
}

void ReadLecturePlayer::refreshBack()
{
    bool canGoBack = false;
    try {
        // A view that throws here counts as having no history, which hides the back row.
        canGoBack = m_view && m_view->canGoBack();
    } catch (...) {
        canGoBack = false;
    }
    if (!mounted() || canGoBack == m_canGoBack)
        return;
    m_canGoBack = canGoBack;
    m_backRow->setVisible(canGoBack);
}

void ReadLecturePlayer::webBack()
{
    if (m_backBusy || isReleasing() || !m_view)
        return;
    // Keeps a second click or a back request out while the view is being called. It is cleared as
    // soon as goBack returns, not when the earlier page has loaded.
    m_backBusy = true;
    try {
        if (m_view->canGoBack()) {
            startLoading();
            m_view->goBack();
        }
    } catch (...) {
        // startLoading may already have shown the bar, so a failed step has to take it away again.
        finishLoading();
        showSnackBar(this, backFailed);
    }
    m_backBusy = false;
    refreshBack();
}

QCoro::Task<void> ReadLecturePlayer::requestBack()
{
    if (m_allowLeaving || isReleasing() || m_backBusy)
        co_return;
    m_backBusy = true;
    try {
        if (m_view && m_view->canGoBack()) {
            startLoading();
            m_view->goBack();
            m_backBusy = false;
            co_return; // one back request is one step back in the page
        }
    } catch (...) {
        finishLoading();
        showSnackBar(this, backFailed);
        m_backBusy = false;
        co_return;
    }
    // The busy flag can drop here because stopMedia sets m_pendingStop during the call itself,
    // before anything is awaited; from then on isReleasing() turns further requests away.
    m_backBusy = false;
    const QPointer<ReadLecturePlayer> self(this);
    co_await stopMedia();
    if (!self || !self->mounted())
        co_return;
    // Set before the yield, so allowsLeaving() already answers true when the route is popped.
    m_allowLeaving = true;
    co_await yieldOnce();
    if (!self || !self->mounted())
        co_return;
    // A listener may delete the player, hence one more check before the router is looked up.
    Q_EMIT leaving();
    if (!self)
        co_return;
    if (Router* router = Router::of(this))
        router->pop(this);
}

QCoro::Task<void> ReadLecturePlayer::stopMedia()
{
    if (!m_pendingStop.isValid())
        m_pendingStop = SharedTask<void>(releaseMedia(m_view));
    return m_pendingStop.get();
}

// Static and without access to members, so it can go on after the player's destructor. Each step
// has its own time limit and its own catch: when the stop script fails or times out, the blank
// page is still loaded and replaces the document that was playing.
QCoro::Task<void> ReadLecturePlayer::releaseMedia(std::shared_ptr<WebView> view)
{
    if (!view)
        co_return;
    try {
        co_await view->runScript(page_contract::mediaStopScript(), config().pageViewer.mediaStopWait);
    } catch (...) {
    }
    try {
        const QUrl blank(QStringLiteral("about:blank"));
        co_await view->loadAndWait(blank, config().pageViewer.blankPageWait);
    } catch (...) {
    }
}

void ReadLecturePlayer::applyZoom()
{
    runQuietly(page_contract::zoomScript(DesktopZoom::percent(), true));
}

void ReadLecturePlayer::runQuietly(const QString& script)
{
    if (m_view)
        fireAndForget(runIgnoringFailure(m_view, script), "page script");
}

void ReadLecturePlayer::channelMessage(const QString& channel, const QString& message)
{
    if (!mounted())
        return;
    if (channel == QLatin1String(page_contract::pageThemeChannel)) {
        // A message that is not a theme report gives no value and changes nothing.
        const auto dark = page_contract::pageThemeReport(message);
        if (!dark)
            return;
        // The callback is foreign code and may delete the player, so the guard is read before
        // m_view is touched.
        const QPointer<ReadLecturePlayer> self(this);
        if (m_onDarkChanged)
            m_onDarkChanged(*dark);
        if (!self || !m_view)
            return;
        try {
            m_view->setBackgroundColor(*dark ? QColor::fromRgba(page_contract::darkPageColor) : QColor(Qt::white));
        } catch (...) {
        }
    } else if (channel == QLatin1String(page_contract::teachingVideoChannel)) {
        if (const auto url = page_contract::acceptedTeachingVideo(message))
            openOutside(*url, QStringLiteral("无法打开教学视频，请稍后重试。"));
    } else if (channel == QLatin1String(page_contract::adviceLinkChannel)) {
        if (const auto url = page_contract::acceptedAdviceLink(message))
            openOutside(*url, QStringLiteral("无法打开链接，请稍后重试。"));
    }
}

void ReadLecturePlayer::openOutside(const QUrl& url, const QString& failureText)
{
    openInBrowser(url, this, [this, failureText] {
        // The failure may be reported after the page was removed, so mounted() is asked at that
        // moment and not when the link is opened.
        if (mounted())
            showSnackBar(this, failureText);
    });
}

} // namespace qv
