#pragma once

#include "core/platform/audio_player.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace qv::test {

// A scriptable audio player. The test keeps the player's `Control`, which outlives the player:
// it records the calls and plays the platform's part (state, position, completion, failure).
class FakeAudioPlayer : public AudioPlayer {
public:
    // What `play()` does, one turn of the event loop later.
    enum class OnPlay {
        startPlaying, // state playing
        fail,         // state failed and the failure callback
        nothing,      // silence: the caller's time limit decides
    };

    class Control {
    public:
        // Every call in order: "setSource <url>", "play", "pause", "stop", "seek <ms>", "volume <v>",
        // "rate <r>", "release".
        QStringList calls;
        int releases = 0;
        bool destroyed = false;
        OnPlay onPlay = OnPlay::startPlaying;
        QString failureText = QStringLiteral("fake playback failure");
        // `release()` throws a std::runtime_error (after counting the call).
        bool throwOnRelease = false;
        // Called by `release()`, before it throws; lets a test note the order of releases.
        std::function<void()> onRelease;

        QUrl source;
        State state = State::stopped;
        std::chrono::milliseconds position{0};
        std::chrono::milliseconds duration{0};

        bool released() const { return releases > 0; }
        // Events as the platform reports them; nothing once the player is released or destroyed.
        void setState(State next);
        void reachPosition(std::chrono::milliseconds at);
        void setDuration(std::chrono::milliseconds length);
        void complete();
        void fail(const QString& error);

    private:
        friend class FakeAudioPlayer;
        bool live() const { return !destroyed && releases == 0; }
        Callbacks m_callbacks;
    };

    explicit FakeAudioPlayer(std::shared_ptr<Control> control = std::make_shared<Control>());
    ~FakeAudioPlayer() override;

    const std::shared_ptr<Control>& control() const { return m_control; }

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

private:
    std::shared_ptr<Control> m_control;
};

// A fake player that, like a real one, learns its source's duration a turn after the source is set
// (code that waits for a loaded source can then go on).
class LoadingFakeAudioPlayer : public FakeAudioPlayer {
public:
    using FakeAudioPlayer::FakeAudioPlayer;
    static constexpr std::chrono::milliseconds sourceDuration{9000};
    void setSource(const QUrl& source) override;
};

// Registers a factory of fake players with the platform and keeps the control of every player it made.
// Construct it after MemoryPlatform (which resets the registry).
struct FakeAudioPlayers {
    FakeAudioPlayers();
    std::shared_ptr<QList<std::shared_ptr<FakeAudioPlayer::Control>>> created =
        std::make_shared<QList<std::shared_ptr<FakeAudioPlayer::Control>>>();
};

} // namespace qv::test
