/*
 * Stops playback, opens the download manager as a page of its own, waits until it closes and then
 * brings the player up to date. Offline, the list is cut down to the downloaded items; otherwise
 * it stays as it is and only the colour, cover and original text are looked up again. The page is
 * busy for the whole visit, so actions that test m_busy stay out until it ends.
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/async.h"
#include "core/audio/listening_audio.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "features/listening/screens/download_manager_screen.h"
#include "features/listening/services/playlist_service.h"

#include <QDebug>

namespace qv {

using namespace std::chrono_literals;

// The download manager over the player, and the offline list narrowed after it.

QCoro::Task<void> PlaylistScreen::openDownloads()
{
    if (!m_store || m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    bool failed = false;
    try {
        try {
            // A failed stop is logged and goes no further: the inner try keeps it from cancelling
            // the visit.
            co_await m_audio->stop();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Playlist audio stop: ") + describeError(std::current_exception());
        }
        if (!guard)
            co_return;
        // With m_prepared cleared, the next start() loads the audio again instead of resuming it.
        m_prepared = false;
        m_playing = false;
        refresh();
        Router* router = Router::of(this);
        if (!router)
            throw StateError(QStringLiteral("no router"));
        auto page = std::make_unique<DownloadManagerScreen>(*m_store, m_course, m_items, m_offline);
        auto closed = router->pushAndWait(std::move(page));
        co_await std::move(closed);
        if (!guard)
            co_return;
        if (m_offline) {
            co_await narrowToDownloaded();
            if (!guard)
                co_return;
        } else if (!m_items.isEmpty()) {
            // All three look in the store before the network, so what changed there during the
            // visit shows now.
            updatePalette();
            refreshCover();
            fireAndForget(refreshOriginal(), "playlist original text");
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist downloads: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!guard)
        co_return;
    if (failed)
        notify(QStringLiteral("下载管理操作失败。"));
    setBusy(false);
}

// The current item may have left the list, so the index, times, text and order history all start
// over. An empty result is shown as a message and ends here, because there is no item to load a
// cover or text for.
QCoro::Task<void> PlaylistScreen::narrowToDownloaded()
{
    m_items = PlaylistService::downloadedOnly(*m_store, m_course, m_items);
    m_index = 0;
    m_position = 0ms;
    m_duration = 0ms;
    clearOriginal();
    m_order.clearHistory();
    // Both members are set before refresh(), which reads them to hide the text panel and fill the
    // message label.
    if (m_items.isEmpty()) {
        m_originalShown = false;
        m_message = QStringLiteral("没有已下载的课文。");
    }
    refresh();
    if (m_items.isEmpty())
        co_return;
    refreshCover();
    updatePalette();
    co_await refreshOriginal();
}

} // namespace qv
