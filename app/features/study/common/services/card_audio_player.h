#pragma once

#include "core/platform/audio_player.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {

// An audio player of the study screens whose events reach any number of listeners as signals
// (the platform player calls back one listener only): the audio registry follows completion and
// position while the playback code waits for the player's state.
// Shared (std::shared_ptr) between the registry and the audio job that plays it; after `release()`
// it emits nothing and every command does nothing.
class CardAudioPlayer : public QObject {
    Q_OBJECT
public:
    using State = AudioPlayer::State;

    explicit CardAudioPlayer(std::unique_ptr<AudioPlayer> player);
    ~CardAudioPlayer() override;

    // A player made by the platform's factory. Throws StateError when no audio player is registered.
    static std::shared_ptr<CardAudioPlayer> create();

    void setSource(const QUrl& source);
    QUrl source() const;
    void play();
    void pause();
    void stop();
    void seek(std::chrono::milliseconds position);
    void setVolume(double volume);
    void setRate(double rate);
    std::chrono::milliseconds position() const;
    std::chrono::milliseconds duration() const;
    State state() const;

    // Releases the platform player once; later calls do nothing. Rethrows the platform's failure.
    // Not from within one of this player's own signals (the audio registry defers its releases).
    // Emits `released()` first, so that whatever waits on the player ends at once.
    void release();
    bool isReleased() const { return !m_player; }

Q_SIGNALS:
    void stateChanged(qv::AudioPlayer::State state);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void completed();
    // The text is for the debug console.
    void failed(const QString& error);
    // The platform player is gone; no event follows.
    void released();

private:
    std::unique_ptr<AudioPlayer> m_player;
};

// Waits until the player knows its source (its duration is known), within `limit`. Throws a
// StateError when the player fails, is released (before or while it waits) or the time runs out.
QCoro::Task<void> awaitPlayerSource(std::shared_ptr<CardAudioPlayer> player, std::chrono::milliseconds limit);
// Plays and waits until the player reports playing, within `limit`; throws as above.
QCoro::Task<void> resumePlayer(std::shared_ptr<CardAudioPlayer> player, std::chrono::milliseconds limit);

} // namespace qv
