#pragma once

#include "core/platform/audio_player.h"

#include <memory>

class QMediaPlayer;
class QObject;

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
    State derivedState() const;

    Callbacks m_callbacks;
    QUrl m_source;
    double m_volume = 1.0;
    double m_rate = 1.0;
    bool m_released = false;
    bool m_failed = false;
    bool m_stopping = false; // inside our own stop or change of source
    State m_state = State::stopped;
    QMediaPlayer* m_player = nullptr; // owns its QAudioOutput
    std::unique_ptr<QObject> m_receiver; // our connections end with it
    std::shared_ptr<Life> m_life = std::make_shared<Life>();
};

} // namespace qv
