/*
 * Watches whether the service answers and shows a strip while it does not. A timer calls tick(),
 * which refreshes the strip from the length of the outage and starts a probe when one is due; the
 * probe's result sets or clears the start of the outage. m_probeCancel holds the token of the
 * probe in flight, so at most one counts at a time, and clearing it disowns that probe. Times are
 * milliseconds of one stopwatch that is never reset.
 */
#include "shared/widgets/network_status_banner.h"

#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kProbePath = QStringLiteral("/api/v1/auth/me");
constexpr QRgb kStripBackground = 0xFFFFF4D6;
constexpr QRgb kStripBorder = 0xFFF0D48A;
constexpr QRgb kStripForeground = 0xFF5C4300;

// A reply proves the service is there, unless it says the service itself is in trouble.
bool reachableStatus(int status)
{
    return status < 500 && status != 408;
}

// Connecting and receiving may each take the whole time-out, so together they could last twice as
// long; the timer in probe() limits the total.
HttpClient::Settings probeSettings()
{
    HttpClient::Settings settings = HttpClient::Settings::forService();
    settings.connectTimeout = config().reachability.probeTimeout;
    settings.receiveTimeout = config().reachability.probeTimeout;
    settings.neverFollowRedirects = true;
    return settings;
}

} // namespace

NetworkStatusBanner::NetworkStatusBanner(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_client(std::make_unique<HttpClient>(probeSettings()))
    , m_ticker(new QTimer(this))
{
    // Started first, because tick() and updateLevel() read it.
    m_stopwatch.start();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("networkStatusStrip"));
    m_strip->setAttribute(Qt::WA_StyledBackground, true);
    m_strip->setStyleSheet(QStringLiteral("#networkStatusStrip { background: %1; border-bottom: 1px solid %2; }"
                                          "#networkStatusStrip QLabel { color: %3; }")
                               .arg(QColor(kStripBackground).name(), QColor(kStripBorder).name(),
                                    QColor(kStripForeground).name()));
    auto* row = new QHBoxLayout(m_strip);
    row->setContentsMargins(AppTheme::em(this, 1.0), AppTheme::em(this, 0.4), AppTheme::em(this, 0.6),
                            AppTheme::em(this, 0.4));
    row->setSpacing(AppTheme::em(this, 0.6));
    auto* icon = new QLabel(m_strip);
    const int iconSize = AppTheme::em(this, 1.3);
    icon->setPixmap(AppIcons::pixmap(AppIcon::wifiOff, QColor(kStripForeground), iconSize, devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    row->addWidget(icon);
    m_text = new QLabel(QStringLiteral("服务器连接不稳定，正在自动重连…"), m_strip);
    m_text->setWordWrap(true);
    setTextStyle(m_text, TextStyle::body);
    row->addWidget(m_text, 1);
    m_reconnect = new QPushButton(QStringLiteral("重新连接"), m_strip);
    m_reconnect->setObjectName(QStringLiteral("networkReconnect"));
    setButtonStyle(m_reconnect, ButtonStyle::text);
    m_reconnect->setAutoDefault(false);
    m_reconnect->hide();
    row->addWidget(m_reconnect);
    connect(m_reconnect, &QPushButton::clicked, this, &NetworkStatusBanner::reconnect);
    m_strip->hide();
    layout->addWidget(m_strip);

    // Comes after the strip has been added, which puts the page below it.
    setChild(child);

    m_ticker->setInterval(config().reachability.tick);
    connect(m_ticker, &QTimer::timeout, this, &NetworkStatusBanner::tick);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app)
        connect(app, &QGuiApplication::applicationStateChanged, this, &NetworkStatusBanner::applicationStateChanged);
    // Before the first activation the state says nothing yet (Qt reports "inactive"): probe then too.
    const Qt::ApplicationState state = app ? QGuiApplication::applicationState() : Qt::ApplicationActive;
    // The widget is not visible yet, so the tick() inside resume() does nothing here and the first
    // probe waits for a timer tick after the banner is shown.
    if (state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended)
        resume();
}

NetworkStatusBanner::~NetworkStatusBanner()
{
    // Everything is marked over first: the probe may resume while its client is being closed.
    m_running = false;
    m_ticker->stop();
    if (m_probeCancel) {
        // Copied out so that the member is already empty when cancel() runs: a probe that resumes
        // inside the call then sees that it no longer counts. pause() does the same.
        CancelToken cancel = *m_probeCancel;
        m_probeCancel.reset();
        cancel.cancel();
    }
    m_client.reset();
}

void NetworkStatusBanner::setChild(QWidget* child)
{
    // Setting the same child again must not delete it.
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        static_cast<QVBoxLayout*>(layout())->addWidget(child, 1);
}

QWidget* NetworkStatusBanner::child() const
{
    return m_child;
}

void NetworkStatusBanner::applicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        resume();
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        pause();
        break;
    // Losing the focus alone changes nothing: probing goes on while the window may still be seen.
    case Qt::ApplicationInactive:
        break;
    }
}

// Starts afresh: the outage is forgotten, so time in the background does not count towards it, and
// a next probe time of 0 makes a probe due at once.
void NetworkStatusBanner::resume()
{
    if (m_running)
        return;
    m_running = true;
    m_offlineSince.reset();
    m_nextProbeAt = 0;
    m_ticker->start();
    tick();
}

void NetworkStatusBanner::pause()
{
    m_running = false;
    m_ticker->stop();
    if (m_probeCancel) {
        CancelToken cancel = *m_probeCancel;
        m_probeCancel.reset();
        cancel.cancel();
    }
    // Cleared before updateLevel(), which then finds no outage and hides the strip.
    m_offlineSince.reset();
    updateLevel();
}

void NetworkStatusBanner::tick()
{
    if (!m_running || !shown())
        return;
    // Runs on every tick, as the strip and the button are due by elapsed time and not only by a
    // new result.
    updateLevel();
    if (!probeInFlight() && m_stopwatch.elapsed() >= m_nextProbeAt)
        fireAndForget(probe(), "reachability probe");
}

void NetworkStatusBanner::updateLevel()
{
    const qint64 offline = m_offlineSince ? m_stopwatch.elapsed() - *m_offlineSince : 0;
    const auto& limits = config().reachability;
    // The longer limit is tested first. With limits of 5 s and 15 s, 4.9 s offline gives 0
    // (nothing), 5 s gives 1 (strip) and 15 s gives 2 (strip with button).
    const int level = offline >= limits.buttonAfter.count() ? 2 : offline >= limits.stripAfter.count() ? 1 : 0;
    if (level == m_level)
        return;
    m_level = level;
    m_reconnect->setVisible(level == 2);
    m_strip->setVisible(level > 0);
}

// Skips the wait for m_nextProbeAt, but does nothing while a probe is already running.
void NetworkStatusBanner::reconnect()
{
    if (!probeInFlight())
        fireAndForget(probe(), "reachability probe");
}

bool NetworkStatusBanner::shown() const
{
    return isVisible();
}

QCoro::Task<void> NetworkStatusBanner::probe()
{
    if (!m_running || probeInFlight() || !shown())
        co_return;
    // The banner may be deleted while the request is awaited; this pointer then turns null.
    const QPointer<NetworkStatusBanner> self(this);
    CancelToken cancel;
    m_probeCancel = cancel;
    const qint64 startedAt = m_stopwatch.elapsed();

    // Lives in the coroutine's frame, so it keeps running across the co_await and ends with the
    // probe.
    QTimer cutOff;
    cutOff.setSingleShot(true);
    QObject::connect(&cutOff, &QTimer::timeout, &cutOff, [cancel]() mutable { cancel.cancel(); });
    cutOff.start(config().reachability.probeTimeout);

    RequestOptions options;
    options.publicRequest = true;
    options.cancel = cancel;
    bool reachable = false;
    try {
        const HttpResponse response = co_await m_client->get(kProbePath, options);
        reachable = reachableStatus(response.status);
    } catch (const RequestError& error) {
        // An error that carries a reply is judged by its status like any other reply; one without
        // a reply counts as not reached.
        reachable = error.response() && reachableStatus(error.response()->status);
    } catch (...) {
        reachable = false;
    }
    cutOff.stop();

    // A pause, the disposal or a newer probe has taken over: this result counts for nothing.
    if (!self || !m_probeCancel || m_probeCancel->signal() != cancel.signal())
        co_return;
    // Dropped even when the result is not used, so that a banner hidden meanwhile probes again later.
    m_probeCancel.reset();
    if (!m_running || !shown())
        co_return;
    // Read before the outage is cleared below. A success without a failed probe before it ends no
    // outage and emits nothing.
    const bool endsOutage = m_offlineSince.has_value() && reachable;
    if (reachable)
        m_offlineSince.reset();
    else if (!m_offlineSince)
        m_offlineSince = startedAt;
    // Counted from the start of the probe, as is the outage: a probe begun at 20 s that fails at
    // 25 s already means 5 s offline, and with a spacing of 10 s the next is due at 30 s.
    m_nextProbeAt = startedAt + config().reachability.probeSpacing.count();
    updateLevel();
    // Emitted last, so that receivers find the strip already hidden.
    if (endsOutage)
        Q_EMIT onRecovered();
}

} // namespace qv
