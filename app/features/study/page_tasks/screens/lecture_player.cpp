/*
 * Wraps a platform web view in a widget, loads one address and runs a zoom script again after each
 * load and each change of the desktop zoom.
 */
#include "features/study/page_tasks/screens/lecture_player.h"

#include "core/async.h"
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/ui/desktop_zoom.h"
#include "core/pages/page_contract.h"

#include <QDebug>
#include <QVBoxLayout>

namespace qv {

namespace {

// Takes the shared pointer by value, so the view stays alive until the script ends even if the
// player is deleted meanwhile. A failed script is dropped.
QCoro::Task<void> zoomQuietly(std::shared_ptr<WebView> view, int percent)
{
    try {
        co_await view->runScript(page_contract::zoomScript(percent, false), config().pageViewer.scriptWait);
    } catch (...) {
    }
}

} // namespace

LecturePlayer::LecturePlayer(QUrl url, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lecturePlayer"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    try {
        m_view = std::shared_ptr<WebView>(Platform::createWebView());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Quillavern: no web view: %1").arg(QString::fromUtf8(e.what()));
    }
    // Without a view the widget stays empty, with nothing connected or loaded.
    if (!m_view)
        return;
    WebView::Callbacks callbacks;
    callbacks.loadFinished = [this](bool) { applyZoom(); };
    m_view->setCallbacks(std::move(callbacks));
    column->addWidget(m_view->widget());
    connect(&DesktopZoom::instance(), &DesktopZoom::percentChanged, this, [this] { applyZoom(); });
    m_view->load(url);
}

LecturePlayer::~LecturePlayer()
{
    // A running zoomQuietly() can keep the view alive longer than this widget, and the load
    // callback holds a bare `this`, so it is removed here.
    if (m_view)
        m_view->setCallbacks({});
}

void LecturePlayer::applyZoom()
{
    if (m_view)
        fireAndForget(zoomQuietly(m_view, DesktopZoom::percent()), "player zoom");
}

} // namespace qv
