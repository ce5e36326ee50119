/*
 * Fetches the playlist, falls back to the stored copy when the network fails, and reorders the
 * list or removes items from it. A new list goes through applyList(), which only sets members;
 * refresh() then shows it and currentChanged() gets its cover, colour and text. Reordering online
 * and removeEntry() reach the service before m_items changes, so a refused call leaves the list as
 * it was. load() and reverse() hold m_busy while they wait, but order() and the removals do not
 * set it themselves.
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/async.h"
#include "core/audio/listening_audio.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/ui/await_dialog.h"
#include "features/listening/screens/playlist_list_dialog.h"
#include "features/listening/screens/playlist_screen_common.h"
#include "features/listening/services/playlist_service.h"

#include <QDebug>

namespace qv {

using namespace std::chrono_literals;
using namespace playlist_common;

// The normal and the AI-made list: loading, the kept copy, the order and removals.

QCoro::Task<void> PlaylistScreen::load(bool smart)
{
    if (m_busy)
        co_return;
    // Set directly rather than through setBusy(), so that a single refresh() shows the spinner,
    // the lock and the cleared message together.
    m_loading = true;
    m_busy = true;
    m_message.clear();
    refresh();
    const PageGuard guard(this);
    std::exception_ptr failure;
    try {
        try {
            co_await m_audio->stop();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Playlist audio stop: ") + describeError(std::current_exception());
        }
        m_prepared = false;
        m_playing = false;
        // The store is opened by the first load and kept for later ones. If opening fails, m_store
        // stays empty, the list still comes from the service, and the next load tries again.
        if (!m_store) {
            try {
                OfflineStore store = co_await OfflineStore::open();
                if (!guard)
                    co_return;
                m_store = store;
            } catch (...) {
                qDebug().noquote() << QStringLiteral("Playlist cache open: ") + describeError(std::current_exception());
            }
            if (!guard)
                co_return;
        }
        const Playlist playlist = co_await PlaylistService::load(smart);
        if (!guard)
            co_return;
        applyList(playlist);
        // Each list from the service turns autoplay back on, whatever the user chose before, and
        // ends offline mode.
        m_autoplay = true;
        m_offline = false;
        m_message = m_items.isEmpty()
                        ? QStringLiteral("您的播放列表是空的，而且您的学习记录也不足以生成智能播放列表。")
                        : QString();
        refresh();
        if (m_store) {
            // The copy is filed under m_course and m_smart, which applyList() took from the reply,
            // so a smart list sent in answer to a normal request is stored as smart. A failed save
            // is only logged, as the list on screen is already complete.
            try {
                co_await m_store->saveList(m_course, Json(m_items), m_smart);
            } catch (...) {
                qDebug().noquote() << QStringLiteral("Playlist cache save: ") + describeError(std::current_exception());
            }
            if (!guard)
                co_return;
        }
        currentChanged();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qDebug().noquote() << QStringLiteral("Playlist load: ") + describeError(failure);
        if (!guard)
            co_return;
        // Only a network failure may bring up the stored copy. After any other failure the list is
        // emptied, which makes refresh() switch to the message and its retry button.
        if (OfflineStore::networkFailure(failure)) {
            fallBackToCache(smart);
        } else {
            m_items.clear();
            m_message = QStringLiteral("播放列表加载失败，请重试。");
        }
    }
    if (!guard)
        co_return;
    m_loading = false;
    m_busy = false;
    refresh();
}

// Does not touch m_prepared or m_playing, which load() has cleared before either of its paths gets
// here, and does not redraw. The caller follows with refresh() and currentChanged().
void PlaylistScreen::applyList(const Playlist& playlist)
{
    m_items = playlist.items;
    m_course = playlist.course;
    m_smart = playlist.smart;
    m_index = 0;
    m_position = 0ms;
    m_duration = 0ms;
    m_order.clearHistory();
}

// Runs inside load(), whose last refresh() shows the result, so there is none here. Without a
// store, cached stays empty and the outcome is the same as for a store with no list.
void PlaylistScreen::fallBackToCache(bool requested)
{
    std::optional<Playlist> cached;
    if (m_store) {
        try {
            cached = PlaylistService::cachedPlaylist(*m_store, requested);
        } catch (...) {
            // Another account signed in meanwhile: its lists are not this page's.
            qDebug().noquote() << QStringLiteral("Playlist load: ") + describeError(std::current_exception());
            m_items.clear();
            m_message = QStringLiteral("播放列表加载失败，请重试。");
            return;
        }
    }
    if (!cached) {
        // A list already shown stays; a first visit shows the message.
        m_message = QStringLiteral("没有离线播放列表。");
        return;
    }
    applyList(*cached);
    m_offline = true;
    // Seen only if the stored list is empty, since refresh() shows the message view in that case
    // alone.
    m_message = QStringLiteral("没有已下载的课文。");
    currentChanged();
}

// Throws when the service refuses, before anything on the page has changed. Offline, the new order
// is kept in memory only. The items are taken by value because they must outlive the wait.
QCoro::Task<void> PlaylistScreen::order(QList<PlaylistItem> items)
{
    const PageGuard guard(this);
    if (!m_offline)
        co_await PlaylistService::order(m_course, items);
    if (!guard)
        co_return;
    // Read after the wait, so the item followed is the one current now and not the one current
    // when the call began.
    const PlaylistItem before = current();
    m_items = std::move(items);
    const int moved = playlistIndexOf(m_items, before);
    // The index follows the item, so playback can go on undisturbed: with A current in A, B, C,
    // the reversed list C, B, A gives index 2. If playlistIndexOf() finds nothing, an equal entry
    // is looked for, and failing that the index is 0.
    m_index = moved >= 0 ? moved : int(std::max<qsizetype>(0, m_items.indexOf(before)));
    m_order.clearHistory();
    refresh();
}

// Turns a failed order() into false, so that the caller can finish its own clean-up and tell the
// user.
QCoro::Task<bool> PlaylistScreen::tryOrder(QList<PlaylistItem> items)
{
    try {
        co_await order(std::move(items));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist order: ") + describeError(std::current_exception());
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> PlaylistScreen::reverse()
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    QList<PlaylistItem> reversed(m_items.crbegin(), m_items.crend());
    const bool ordered = co_await tryOrder(std::move(reversed));
    if (!guard)
        co_return;
    if (!ordered)
        notify(PlaylistScreen::orderFailedText());
    setBusy(false);
}

// A refusal by the service passes to the caller as an exception, and the visible list stays
// unchanged.
QCoro::Task<void> PlaylistScreen::removeEntry(PlaylistItem entry)
{
    const PageGuard guard(this);
    co_await PlaylistService::remove(m_course, entry);
    if (guard)
        co_await removeFromVisibleList(std::move(entry));
}

// Removes the entry from the page and the stored copy without calling the service. If it was the
// current item, the one that takes its place becomes current, and it is started only if the
// removed one was playing. An entry not in the list changes nothing.
QCoro::Task<void> PlaylistScreen::removeFromVisibleList(PlaylistItem entry)
{
    const PageGuard guard(this);
    if (!guard || m_items.isEmpty())
        co_return;
    const int position = playlistIndexOf(m_items, entry);
    if (position < 0)
        co_return;
    // These three are noted first, because the removal shifts the indexes and the steps below
    // clear m_playing.
    const PlaylistItem currentEntry = current();
    const bool wasCurrent = position == m_index;
    const bool wasPlaying = m_playing;
    // Removing some other item leaves the audio running.
    if (wasCurrent) {
        try {
            co_await m_audio->stop();
        } catch (...) {
        }
        if (!guard)
            co_return;
    }
    m_items.removeAt(position);
    m_order.clearHistory();
    if (wasCurrent)
        clearOriginal();
    if (m_items.isEmpty())
        setShowOriginal(false);
    if (!wasCurrent) {
        // Finds the current item at its new place: with C current at 2 in A, B, C, removing A
        // moves it to 1.
        m_index = std::max(0, playlistIndexOf(m_items, currentEntry));
    } else {
        // The next item slides into the free place, so the index stays; only at the end does it
        // step back. Removing B at 1 from A, B, C makes C current at 1, and removing C at 2 makes
        // B current at 1. For an emptied list the result is 0.
        m_index = std::min(position, std::max(0, int(m_items.size()) - 1));
        m_prepared = false;
        m_playing = false;
        m_position = 0ms;
        m_duration = 0ms;
        if (m_items.isEmpty())
            m_message = QStringLiteral("播放列表为空。");
    }
    refresh();
    if (m_store) {
        // The outcome is carried out of the handler, so the notice is given only after the guard
        // has been tested.
        bool saved = true;
        try {
            co_await m_store->saveList(m_course, Json(m_items), m_smart);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Playlist cache save: ") + describeError(std::current_exception());
            saved = false;
        }
        if (!guard)
            co_return;
        if (!saved)
            notify(QStringLiteral("播放列表已更新，但离线列表保存失败。"));
    }
    // When another item was removed, the cover, text and audio on the page still fit.
    if (!wasCurrent || m_items.isEmpty())
        co_return;
    currentChanged();
    if (!wasPlaying)
        co_return;
    bool started = true;
    try {
        co_await restart();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist next after removal: ") + errorTypeName(std::current_exception());
        started = false;
    }
    if (!guard)
        co_return;
    if (!started) {
        // Makes the next play load the item from the beginning instead of resuming a track that
        // never started.
        m_prepared = false;
        notify(QStringLiteral("下一首音频播放失败，请重试。"));
    }
    refresh();
}

QCoro::Task<void> PlaylistScreen::showList()
{
    if (m_busy)
        co_return;
    // m_busy is tested but not set, so methods that refuse to run on a busy page can still run
    // while the dialog is open.
    QPointer<QDialog> dialog = openDialogOver(this, std::make_unique<PlaylistListDialog>(this));
    co_await dialogFinished(dialog);
}

} // namespace qv
