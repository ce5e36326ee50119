#pragma once

#include "core/platform/audio_player.h"

#include <memory>

class QMediaPlayer;
class QObject;
class QTimer;

namespace qv {

// The audio player over Qt Multimedia (QMediaPlayer with a QAudioOutput). The Qt Multimedia objects
// are made on the first call that needs them (a source, play), so that a player that is never used
// costs nothing. Volume and rate given earlier are applied when they are made.
class QtAudioPlayer : public AudioPlayer {
public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;

    QtAudioPlayer(const QtAudioPlayer&) = delete;
    QtAudioPlayer& operator=(const QtAudioPlayer&) = delete;

    void setCallbacks(Callbacks callbacks) override;
    void setSource(const QUrl& source) override;
    QUrl source() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    void setVolume(double volume) override;
    void setRate(double rate) override;
    std::chrono::milliseconds position() const override;
    std::chrono::milliseconds duration() const override;
    State state() const override;
    void release() override;

    // True once the Qt Multimedia objects exist.
    bool hasBackend() const { return m_player != nullptr; }

private:
    // Outlives the player while a callback runs, so that a callback may destroy the player.
    struct Life {
        bool alive = true;
        int dispatching = 0;
    };

    QMediaPlayer& backend();
    void connectBackend();
    void teardown();
    void refreshState();
    void onMediaStatus();
    void onError(const QString& text);
    void onPosition(qint64 position);
    void expectSoundFrom(qint64 position);
    void wantPlaying(bool wanted);
    State derivedState() const;

    Callbacks m_callbacks;
    QUrl m_source;
    double m_volume = 1.0;
    double m_rate = 1.0;
    bool m_released = false;
    bool m_failed = false;
    bool m_stopping = false; // inside our own stop or change of source
    // Asked to play (by play(), until a pause, stop, new source or the end), and whether the
    // position has moved on since (sound is coming) from where playing or the last seek began.
    bool m_playWanted = false;
    bool m_sounding = false;
    qint64 m_soundFrom = 0;
    // The position last handed on. While playing is wanted the position is also read on a timer
    // of our own: a backend that believes it stopped sends no positions.
    qint64 m_lastPosition = -1;
    QTimer* m_positionPoll = nullptr; // owned by m_receiver
    State m_state = State::stopped;
    QMediaPlayer* m_player = nullptr; // owns its QAudioOutput
    std::unique_ptr<QObject> m_receiver; // our connections end with it
    std::shared_ptr<Life> m_life = std::make_shared<Life>();
};

} // namespace qv
