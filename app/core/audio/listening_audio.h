#pragma once

#include "core/platform/audio_player.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qv {

// The player could not play the source; the text is for the debug console.
class ListeningPlaybackError : public std::runtime_error {
public:
    explicit ListeningPlaybackError(const QString& detail)
        : std::runtime_error(detail.toStdString())
    {
    }
};

// The player of the listening pages: one audio player of its own, of which only one at a time
// plays in the whole app. The wrapper that started playing last is `activeListeningAudio()`, and
// starting another one stops it first.
class ListeningAudio : public QObject {
    Q_OBJECT
public:
    // Creates its player through the platform (a StateError when none is registered).
    explicit ListeningAudio(QObject* parent = nullptr);
    // Disposes the wrapper when that has not happened yet.
    ~ListeningAudio() override;

    // Stops the wrapper that played before, becomes the active one and plays `source` (an audio URL
    // or a local file); completes once playing has started. Only the source affects playback.
    // Ends without playing when the wrapper is disposed or another one took over meanwhile.
    QCoro::Task<void> play(QString source, QString artwork = {}, bool live = false, QString title = {});
    // Only while this is the active wrapper.
    QCoro::Task<void> resume();
    QCoro::Task<void> pause();
    // Stops the player and gives up being the active wrapper.
    QCoro::Task<void> stop();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> setVolume(double volume);
    QCoro::Task<void> setPlaybackRate(double rate);
    // Stops the player before the next item without giving up being the active wrapper.
    QCoro::Task<void> prepareTrackChange();
    // Stops and releases the player; later play, resume and prepareTrackChange calls do nothing.
    QCoro::Task<void> dispose();

    bool disposed() const { return m_disposed; }
    // Playing has started and was neither paused nor stopped since.
    bool playing() const { return m_playing; }
    // The last position sought or reported; zero after a track change.
    std::chrono::milliseconds position() const { return m_position; }
    double playbackRate() const { return m_rate; }

    // Set by the owning page; the wrapper never calls them itself.
    std::function<void()> onPlay;
    std::function<void()> onPause;
    std::function<void()> onNext;
    std::function<void()> onPrevious;

Q_SIGNALS:
    // The player's events (for a live stream, completion means the stream ended).
    void onPlayerComplete();
    void onDurationChanged(std::chrono::milliseconds duration);
    void onPositionChanged(std::chrono::milliseconds position);
    // The player failed after playing had started (a failure of the start is play()'s exception).
    void onPlayerFailed(const QString& detail);

private:
    struct StartWait;

    // Starts the player and waits until it plays; false when a stop ended the wait first.
    QCoro::Task<bool> startPlayer();
    void stateChanged(AudioPlayer::State state);
    void playerFailed(const QString& detail);
    void stopNow();
    void disposeNow();
    void endStartWait();
    bool isActive() const;

    std::unique_ptr<AudioPlayer> m_player;
    bool m_disposed = false;
    bool m_playing = false;
    std::chrono::milliseconds m_position{0};
    double m_rate = 1.0;

    // The start being waited for: ended by the player's first "playing", by its failure, or by a stop.
    std::shared_ptr<StartWait> m_startWait;
};

// The listening wrapper that is playing or was started last, or nullptr.
ListeningAudio* activeListeningAudio();

} // namespace qv
