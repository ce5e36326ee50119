/*
 * Starts, pauses and switches the audio of the list. select() resets the state for a new item and
 * goes through restart(), which readies the player for a change of track, to start(), which loads
 * a track or resumes a prepared one. m_prepared means the player holds the current item and
 * m_playing that it is running; start() sets each only after the player has done its part.
 * select() and toggle() hold m_busy and hand failures to playbackFailed(), while start() and
 * restart() throw and leave that to their caller.
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/async.h"
#include "core/audio/audio_urls.h"
#include "core/audio/listening_audio.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/ui/snack_bar.h"
#include "features/listening/screens/playlist_screen_common.h"

#include <QDebug>
#include <QUrl>

#include <algorithm>

namespace qv {

using namespace std::chrono_literals;
using namespace playlist_common;

namespace {

const QString playbackFailedText = QStringLiteral("音频播放失败，请重试。");
// How long start() waits for a new track to begin before it counts as failed.
constexpr auto startLimit = 25s;

} // namespace

// An index outside the list gives an empty JSON object, so callers can read fields from the result
// without testing for an empty list first.
PlaylistItem PlaylistScreen::current() const
{
    if (m_index < 0 || m_index >= m_items.size())
        return Json::object();
    return m_items.at(m_index);
}

QCoro::Task<void> PlaylistScreen::select(int index)
{
    if (m_busy || m_items.isEmpty())
        co_return;
    m_busy = true;
    m_playing = false;
    m_prepared = false;
    // An index out of range goes to the nearest end: in a list of 5, 7 becomes 4 and -1 becomes 0.
    // std::clamp needs a lower limit not above the upper one, which the test for an empty list
    // ensures.
    m_index = std::clamp(index, 0, int(m_items.size()) - 1);
    m_position = 0ms;
    m_duration = 0ms;
    m_message.clear();
    refresh();
    // Comes before the audio, so the cover and text already belong to the new item while the track
    // loads, and also if it fails.
    currentChanged();
    const PageGuard guard(this);
    std::exception_ptr failure;
    try {
        co_await restart();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure)
        playbackFailed(QStringLiteral("Playlist select playback: "), failure);
    m_busy = false;
    refresh();
}

QCoro::Task<void> PlaylistScreen::restart()
{
    const PageGuard guard(this);
    co_await m_audio->prepareTrackChange();
    if (guard)
        co_await start();
}

// Does not test or set m_busy, so callers that hold the lock can use it. Throws for an item
// without audio, a missing download, an unsuitable address or a timeout.
QCoro::Task<void> PlaylistScreen::start()
{
    const PageGuard guard(this);
    const PlaylistItem item = current();
    const QString address = playlistText(item, "audio");
    if (address.isEmpty())
        throw StateError(QStringLiteral("item without audio"));
    if (m_prepared) {
        co_await m_audio->resume();
        if (!guard)
            co_return;
    } else {
        // Sent before play, so that a new track begins at the chosen volume, but not waited for: a
        // failure here must not hold up the start.
        fireAndForget(m_audio->setVolume(m_volume), "playlist volume");
        // A downloaded file is preferred even online. Offline it is required, because there is no
        // stream to turn to.
        const std::optional<QString> file = m_store ? m_store->audio(m_course, item) : std::nullopt;
        if (m_offline && !file)
            throw StateError(QStringLiteral("downloaded audio missing"));
        const QString source = file ? *file : normalizeAudioUrl(address);
        // A stream comes from the network; an address of the service never names a file here.
        if (!file && !isWebAddress(source))
            throw StateError(QStringLiteral("audio address is not http(s)"));
        const std::optional<QString> cover = m_store ? m_store->cover(m_course, item) : std::nullopt;
        // The stored cover becomes a file URL. Offline without one the art stays empty, so the
        // player is not handed a network address.
        const QString art = cover ? QUrl::fromLocalFile(*cover).toString()
                                  : (m_offline ? QString() : playlistText(item, "img"));
        const bool started = co_await withTimeout(m_audio->play(source, art, false, playlistText(item, "name")), startLimit);
        if (!guard)
            co_return;
        if (!started)
            throw StateError(QStringLiteral("playback start timed out"));
        m_prepared = true;
    }
    // Sent at each start, also after a resume, because changeRate() only stores the speed while no
    // track is prepared.
    co_await m_audio->setPlaybackRate(m_rate);
    if (!guard)
        co_return;
    m_playing = true;
    refresh();
}

void PlaylistScreen::playbackFailed(const QString& what, const std::exception_ptr& failure)
{
    qDebug().noquote() << what + errorTypeName(failure);
    // The next "play" starts the item afresh.
    m_prepared = false;
    fireAndForget(m_audio->stop(), "playlist player stop");
    notify(playbackFailedText);
}

// m_order picks the target from the direction, shuffle and repeat. m_busy must not be set here, as
// select() would then return at once.
QCoro::Task<void> PlaylistScreen::step(int direction)
{
    if (m_busy || m_items.isEmpty())
        co_return;
    const int target = m_order.step(m_index, int(m_items.size()), direction, m_draw);
    co_await select(target);
}

QCoro::Task<void> PlaylistScreen::toggle()
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    std::exception_ptr failure;
    try {
        if (m_playing) {
            co_await m_audio->pause();
            if (!guard)
                co_return;
            m_playing = false;
        } else {
            // start() sets m_playing itself, and only once the audio runs.
            co_await start();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    if (failure)
        playbackFailed(QStringLiteral("Playlist toggle playback: "), failure);
    setBusy(false);
}

// The new speed is stored and shown before the player is asked. With nothing prepared the method
// ends there, and start() applies it later.
QCoro::Task<void> PlaylistScreen::changeRate(double delta)
{
    m_rate = steppedRate(m_rate, delta);
    refresh();
    if (!m_prepared)
        co_return;
    const PageGuard guard(this);
    bool refused = false;
    try {
        co_await m_audio->setPlaybackRate(m_rate);
    } catch (...) {
        refused = true;
    }
    // The speed stays and is tried again at the next start.
    if (guard && refused)
        notify(QStringLiteral("当前设备不支持此播放速度。"));
}

void PlaylistScreen::setVolume(double volume)
{
    // Keeps the volume between 0 and 1, so 1.3 is stored as 1.
    m_volume = std::clamp(volume, 0.0, 1.0);
    fireAndForget(m_audio->setVolume(m_volume), "playlist volume");
    refresh();
}

void PlaylistScreen::setAutoplay(bool on)
{
    m_autoplay = on;
    refresh();
}

// Repeat and shuffle exclude each other: turning one on turns the other off, while turning one off
// leaves the other as it is. refresh() then sets both chips.
void PlaylistScreen::setRepeatOne(bool on)
{
    m_order.repeatOne = on;
    if (on)
        m_order.shuffle = false;
    refresh();
}

void PlaylistScreen::setShuffle(bool on)
{
    m_order.shuffle = on;
    if (on)
        m_order.repeatOne = false;
    refresh();
}

// A plain flag, not a counter: a method that cleared it inside another's work would release the
// outer lock too early.
void PlaylistScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void PlaylistScreen::notify(const QString& text)
{
    showSnackBar(this, text);
}

} // namespace qv
