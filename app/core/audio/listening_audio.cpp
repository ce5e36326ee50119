/*
 * Gives each wrapper a player of its own and lets one wrapper at a time be active, through a slot
 * shared by the whole process. A start runs from play() or resume() into startPlayer(), which
 * suspends on a StartWait until a player callback, a stop or a disposal completes it. The wrapper
 * can be deleted, disposed or overtaken during a suspension, so these coroutines hold a QPointer
 * and check it before touching members again.
 */
#include "core/audio/listening_audio.h"

#include "core/async.h"
#include "core/platform/platform.h"

#include <QUrl>

#include <optional>

namespace qv {

namespace {

// The QPointer turns null when the active wrapper is deleted, so no caller gets a dangling
// pointer. No lock guards the slot.
QPointer<ListeningAudio>& activeSlot()
{
    static QPointer<ListeningAudio> active;
    return active;
}

// A stream address, or a local file given as a path or a file: URL.
QUrl sourceUrl(const QString& source)
{
    if (source.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(source);
    // Text without a scheme counts as a local path: "clips/a.mp3" becomes a file URL, while text
    // that begins with "https:" is kept as parsed.
    const QUrl url(source);
    return url.scheme().isEmpty() ? QUrl::fromLocalFile(source) : url;
}

} // namespace

// Shared by the wrapper and the waiting coroutine, so it survives the wrapper's deletion during
// the wait. Once `done` is finished, `failure` leads to an exception, `started` means the start
// succeeded, and neither means that a stop cut the start short.
struct ListeningAudio::StartWait {
    std::shared_ptr<detail::Completion> done = std::make_shared<detail::Completion>();
    bool started = false;
    std::optional<QString> failure;
};

ListeningAudio* activeListeningAudio()
{
    return activeSlot().data();
}

ListeningAudio::ListeningAudio(QObject* parent)
    : QObject(parent)
    , m_player(Platform::createAudioPlayer())
{
    const QPointer<ListeningAudio> self(this);
    m_player->setCallbacks(AudioPlayer::Callbacks{
        .stateChanged =
            [self](AudioPlayer::State state) {
                if (self)
                    self->stateChanged(state);
            },
        .positionChanged =
            [self](std::chrono::milliseconds position) {
                if (!self)
                    return;
                self->m_position = position;
                Q_EMIT self->onPositionChanged(position);
            },
        .durationChanged =
            [self](std::chrono::milliseconds duration) {
                if (self)
                    Q_EMIT self->onDurationChanged(duration);
            },
        .completed =
            [self] {
                if (!self)
                    return;
                self->m_playing = false;
                Q_EMIT self->onPlayerComplete();
            },
        .failed =
            [self](const QString& detail) {
                if (self)
                    self->playerFailed(detail);
            },
    });
}

ListeningAudio::~ListeningAudio()
{
    try {
        disposeNow();
    } catch (...) {
        // A destructor does not throw; the player is gone either way.
    }
}

bool ListeningAudio::isActive() const
{
    return activeSlot().data() == this;
}

QCoro::Task<void> ListeningAudio::play(QString source, QString artwork, bool live, QString title)
{
    // The item's description has no effect on playback.
    Q_UNUSED(artwork)
    Q_UNUSED(live)
    Q_UNUSED(title)
    if (m_disposed)
        co_return;
    const QPointer<ListeningAudio> self(this);
    ListeningAudio* previous = activeSlot().data();
    // The stop silences the previous player, empties the slot and ends that wrapper's pending
    // start before this one claims the slot.
    if (previous && previous != this)
        co_await previous->stop();
    if (!self || m_disposed)
        co_return;
    activeSlot() = this;
    co_await yieldOnce();
    // Disposed meanwhile, or another wrapper's play overtook this one.
    if (!self || m_disposed || !isActive())
        co_return;
    m_player->setSource(sourceUrl(source));
    const bool started = co_await startPlayer();
    if (self && started && !m_disposed && isActive())
        m_playing = true;
}

QCoro::Task<void> ListeningAudio::resume()
{
    if (m_disposed || !isActive())
        co_return;
    const QPointer<ListeningAudio> self(this);
    co_await yieldOnce();
    if (!self || m_disposed)
        co_return;
    const bool started = co_await startPlayer();
    if (!self)
        co_return;
    co_await yieldOnce();
    if (self && started && !m_disposed && isActive())
        m_playing = true;
}

QCoro::Task<bool> ListeningAudio::startPlayer()
{
    // The wait is registered before play(), so that a state reported from within that call finds
    // something to complete. After the await only the local `wait` is used, because the wrapper
    // may be gone by then.
    auto wait = std::make_shared<StartWait>();
    m_startWait = wait;
    m_player->play();
    // A player that was already playing reports no change.
    if (m_player && m_player->state() == AudioPlayer::State::playing && !wait->done->finished) {
        wait->started = true;
        wait->done->finish();
    }
    co_await detail::awaitCompletion(wait->done);
    if (wait->failure)
        throw ListeningPlaybackError(*wait->failure);
    co_return wait->started;
}

void ListeningAudio::stateChanged(AudioPlayer::State state)
{
    const auto wait = m_startWait;
    if (!wait || wait->done->finished)
        return;
    switch (state) {
    case AudioPlayer::State::playing:
    // A clip that goes straight to completed did start; without this case its play() would keep
    // waiting.
    case AudioPlayer::State::completed:
        wait->started = true;
        wait->done->finish();
        break;
    case AudioPlayer::State::failed:
        wait->failure = QStringLiteral("the player failed");
        wait->done->finish();
        break;
    case AudioPlayer::State::stopped:
    case AudioPlayer::State::loading:
    case AudioPlayer::State::paused:
        break;
    }
}

void ListeningAudio::playerFailed(const QString& detail)
{
    m_playing = false;
    const auto wait = m_startWait;
    // A failure after the start is no failure of the start, but the page must stop showing
    // "playing"; before it, the detail replaces the failed state's text (the waiter resumes only
    // later).
    if (!wait || wait->started) {
        if (isActive())
            Q_EMIT onPlayerFailed(detail);
        return;
    }
    wait->failure = detail;
    wait->done->finish();
}

void ListeningAudio::endStartWait()
{
    if (const auto wait = std::exchange(m_startWait, nullptr))
        wait->done->finish();
}

QCoro::Task<void> ListeningAudio::pause()
{
    if (m_player)
        m_player->pause();
    m_playing = false;
    co_return;
}

QCoro::Task<void> ListeningAudio::stop()
{
    stopNow();
    co_return;
}

// Shared by stop() and disposal. The slot is cleared only when it holds this wrapper, so a late
// stop of an overtaken one does not displace its successor.
void ListeningAudio::stopNow()
{
    if (m_player)
        m_player->stop();
    m_playing = false;
    endStartWait();
    if (isActive())
        activeSlot() = nullptr;
}

QCoro::Task<void> ListeningAudio::seek(std::chrono::milliseconds position)
{
    if (m_player)
        m_player->seek(position);
    m_position = position;
    co_return;
}

QCoro::Task<void> ListeningAudio::setVolume(double volume)
{
    if (m_player)
        m_player->setVolume(volume);
    co_return;
}

QCoro::Task<void> ListeningAudio::setPlaybackRate(double rate)
{
    if (m_player)
        m_player->setRate(rate);
    m_rate = rate;
    co_return;
}

QCoro::Task<void> ListeningAudio::prepareTrackChange()
{
    if (m_disposed)
        co_return;
    if (m_player)
        m_player->stop();
    m_playing = false;
    m_position = std::chrono::milliseconds(0);
    // Ends a pending start as stopNow() does but leaves the slot alone, so the next play() finds
    // no other wrapper to stop.
    endStartWait();
    co_return;
}

QCoro::Task<void> ListeningAudio::dispose()
{
    disposeNow();
    co_return;
}

void ListeningAudio::disposeNow()
{
    // Set before the stop, so that a coroutine whose wait the stop ends sees the disposal and
    // leaves the player alone. Moving the player out lets a second call return early.
    m_disposed = true;
    stopNow();
    std::unique_ptr<AudioPlayer> player = std::move(m_player);
    if (!player)
        return;
    // The callbacks are detached first, so that no event raised by the release reaches the
    // wrapper.
    player->setCallbacks({});
    player->release();
}

} // namespace qv
