/*
 * Plays one source at a time through a QMediaPlayer made on demand. Public calls and backend
 * signals update a few flags; refreshState then derives a single state from flags and backend and
 * reports it only when it changed. A callback may destroy the player, so code that continues after
 * one first checks the shared m_life. After release() no backend is made again.
 */
#include "platform/qt_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

// Runs one callback; afterwards the player may be gone, which the caller checks through `life`
// (held here by value, since the player's own handle to it may go with the player).
template <class Life, class F, class... Args> bool dispatch(std::shared_ptr<Life> life, const F& callback, Args&&... args)
{
    if (!callback)
        return life->alive;
    const F copy = callback; // the callback may replace the callbacks while it runs
    // A count, not a flag, because callbacks nest: one that calls stop() can set off a state
    // callback inside itself. teardown() reads it to choose between delete and deleteLater.
    ++life->dispatching;
    copy(std::forward<Args>(args)...);
    --life->dispatching;
    return life->alive;
}

} // namespace

QtAudioPlayer::QtAudioPlayer() = default;

QtAudioPlayer::~QtAudioPlayer()
{
    // Set first, so that a dispatch further up the stack learns that the player has gone.
    m_life->alive = false;
    teardown();
}

void QtAudioPlayer::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

QMediaPlayer& QtAudioPlayer::backend()
{
    if (!m_player) {
        m_player = new QMediaPlayer;
        auto* output = new QAudioOutput(m_player);
        output->setVolume(float(m_volume));
        m_player->setAudioOutput(output);
        m_player->setPlaybackRate(m_rate);
        connectBackend();
    }
    return *m_player;
}

void QtAudioPlayer::connectBackend()
{
    // The context object of the connections and of the zero-delay timer below: resetting it also
    // cancels a state check still pending.
    m_receiver = std::make_unique<QObject>();
    QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_receiver.get(),
                     [this](QMediaPlayer::PlaybackState playback) {
                         // At the end of the media the player stops just before it reports the end:
                         // a stop nobody asked for is judged a turn later, so "completed" follows "playing".
                         if (playback == QMediaPlayer::StoppedState && !m_stopping)
                             QTimer::singleShot(0, m_receiver.get(), [this] { refreshState(); });
                         else
                             refreshState();
                     });
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_receiver.get(), [this] { onMediaStatus(); });
    QObject::connect(m_player, &QMediaPlayer::positionChanged, m_receiver.get(), [this](qint64 position) { onPosition(position); });
    m_positionPoll = new QTimer(m_receiver.get());
    m_positionPoll->setInterval(250);
    QObject::connect(m_positionPoll, &QTimer::timeout, m_receiver.get(), [this] {
        // Skips a position that the signal has already delivered: after 1000 a poll that reads
        // 1000 does nothing, one that reads 1250 passes it on.
        if (m_player && m_player->position() != m_lastPosition)
            onPosition(m_player->position());
    });
    QObject::connect(m_player, &QMediaPlayer::durationChanged, m_receiver.get(), [this](qint64 duration) {
        dispatch(m_life, m_callbacks.durationChanged, std::chrono::milliseconds(duration));
    });
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_receiver.get(),
                     [this](QMediaPlayer::Error, const QString& text) { onError(text); });
}

void QtAudioPlayer::teardown()
{
    // The timer dies with m_receiver; wantPlaying() takes null to mean there is no timer.
    m_positionPoll = nullptr;
    // Goes before stop(), so that stopping the backend calls back into nothing.
    m_receiver.reset();
    if (!m_player)
        return;
    QMediaPlayer* player = std::exchange(m_player, nullptr);
    player->stop();
    // Inside one of its own signals the player must outlive the emission.
    if (m_life->dispatching > 0)
        player->deleteLater();
    else
        delete player;
}

// The order of the checks decides: a recorded failure outranks whatever the backend says, and the
// end of the media outranks the stopped playback state that comes with it.
AudioPlayer::State QtAudioPlayer::derivedState() const
{
    if (m_failed)
        return State::failed;
    if (!m_player)
        return State::stopped;
    const auto status = m_player->mediaStatus();
    if (status == QMediaPlayer::EndOfMedia)
        return State::completed;
    if (status == QMediaPlayer::InvalidMedia)
        return State::failed;
    // The GStreamer backend can go on saying "loading" (or even "stopped") while a stream plays: a
    // position that moves on while playing is wanted is sound coming. A stall is loading whatever
    // the position did before it.
    if (m_playWanted && m_sounding && status != QMediaPlayer::StalledMedia
        && m_player->playbackState() != QMediaPlayer::PausedState)
        return State::playing;
    // Without moving sound the backend's word counts: playing with BufferingMedia is loading,
    // playing with BufferedMedia is playing.
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        switch (status) {
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
            return State::loading;
        default:
            return State::playing;
        }
    case QMediaPlayer::PausedState:
        return State::paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return State::stopped;
}

void QtAudioPlayer::refreshState()
{
    const State next = derivedState();
    if (next == m_state)
        return;
    // Stored before the callback runs, so that state() called from it gives the new value and a
    // nested refresh does not report it twice.
    m_state = next;
    dispatch(m_life, m_callbacks.stateChanged, next);
}

void QtAudioPlayer::onMediaStatus()
{
    const auto life = m_life;
    // Worked out before refreshState() turns m_state into completed; a repeated end status
    // therefore does not report completion again.
    const bool ended = m_player && m_player->mediaStatus() == QMediaPlayer::EndOfMedia && m_state != State::completed;
    if (ended)
        wantPlaying(false);
    refreshState();
    if (ended && life->alive)
        dispatch(life, m_callbacks.completed);
}

void QtAudioPlayer::onPosition(qint64 position)
{
    m_lastPosition = position;
    // After a seek to 5000, a report of 5000 only echoes the seek; 5200 shows that sound is
    // moving.
    const bool soundBegins = m_playWanted && !m_sounding && position > m_soundFrom;
    if (soundBegins)
        m_sounding = true;
    if (dispatch(m_life, m_callbacks.positionChanged, std::chrono::milliseconds(position)) && soundBegins)
        refreshState();
}

void QtAudioPlayer::wantPlaying(bool wanted)
{
    m_playWanted = wanted;
    if (!m_positionPoll)
        return;
    // Starting an active QTimer restarts its interval.
    if (wanted)
        m_positionPoll->start();
    else
        m_positionPoll->stop();
}

void QtAudioPlayer::expectSoundFrom(qint64 position)
{
    m_sounding = false;
    m_soundFrom = position;
}

void QtAudioPlayer::onError(const QString& text)
{
    const auto life = m_life;
    // Set before the refresh, so the failed state is reported ahead of the error text.
    m_failed = true;
    wantPlaying(false);
    refreshState();
    if (life->alive)
        dispatch(life, m_callbacks.failed, text);
}

void QtAudioPlayer::setSource(const QUrl& source)
{
    if (m_released)
        return;
    m_source = source;
    m_failed = false;
    wantPlaying(false);
    expectSoundFrom(0);
    QMediaPlayer& player = backend();
    const auto life = m_life; // a callback may destroy the player
    // Changing the source can stop the old media; the flag makes that stop count at once instead
    // of a turn later.
    m_stopping = true;
    player.setSource(source);
    // A callback during setSource() may have destroyed this object, so no member may be touched
    // from here on.
    if (!life->alive)
        return;
    m_stopping = false;
    refreshState();
}

QUrl QtAudioPlayer::source() const
{
    return m_source;
}

void QtAudioPlayer::play()
{
    if (m_released || m_source.isEmpty())
        return;
    // Lets play() retry the same source after an error.
    m_failed = false;
    QMediaPlayer& player = backend();
    // Only a fresh start resets the mark. A second play() during playback keeps m_sounding, so the
    // state does not drop back to loading.
    if (!m_playWanted)
        expectSoundFrom(player.position());
    // Comes after backend(), which creates the timer that this starts.
    wantPlaying(true);
    const auto life = m_life;
    player.play();
    if (life->alive)
        refreshState();
}

void QtAudioPlayer::pause()
{
    wantPlaying(false);
    // The paused state is reported through the backend's own signal, so nothing here runs after a
    // possible callback.
    if (m_player)
        m_player->pause();
}

void QtAudioPlayer::stop()
{
    if (!m_player)
        return;
    const auto life = m_life;
    wantPlaying(false);
    m_stopping = true;
    m_player->stop();
    if (!life->alive)
        return;
    m_stopping = false;
    // Needed even without a signal: if the backend already believed itself stopped while sound
    // moved on, stop() changes nothing there, and this refresh is what leaves the playing state.
    refreshState();
}

void QtAudioPlayer::seek(std::chrono::milliseconds position)
{
    // A seek before the backend exists is dropped, not remembered.
    if (!m_player)
        return;
    const qint64 target = std::max<qint64>(0, position.count());
    // Marked before setPosition(), which may report the new position at once; -500 is clamped to 0
    // above.
    expectSoundFrom(target);
    m_player->setPosition(target);
}

void QtAudioPlayer::setVolume(double volume)
{
    // Kept for backend() to apply later; 1.5 becomes 1.0.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_player && m_player->audioOutput())
        m_player->audioOutput()->setVolume(float(m_volume));
}

void QtAudioPlayer::setRate(double rate)
{
    m_rate = rate;
    if (m_player)
        m_player->setPlaybackRate(rate);
}

std::chrono::milliseconds QtAudioPlayer::position() const
{
    return std::chrono::milliseconds(m_player ? m_player->position() : 0);
}

std::chrono::milliseconds QtAudioPlayer::duration() const
{
    return std::chrono::milliseconds(m_player ? m_player->duration() : 0);
}

AudioPlayer::State QtAudioPlayer::state() const
{
    // The state last derived, not a fresh reading of the backend.
    return m_state;
}

void QtAudioPlayer::release()
{
    if (m_released)
        return;
    m_released = true;
    teardown();
    // A callback that calls release() can still finish, because dispatch() runs a copy of it.
    m_callbacks = {};
    // Set directly, so release() reports no state change.
    m_state = State::stopped;
}

} // namespace qv
