#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace qv {

// One audio player: URL sources (HLS included) and local files; position, duration and completion;
// volume, rate, seek. Implemented over Qt Multimedia by the host and by a scriptable double in tests.
// A plain interface (no QObject) so that the host can implement it without linking the App library.
// Callbacks run on the UI thread; the player never calls them after `release()` or its destruction.
class AudioPlayer {
public:
    enum class State { stopped, loading, playing, paused, completed, failed };

    struct Callbacks {
        std::function<void(State)> stateChanged;
        std::function<void(std::chrono::milliseconds)> positionChanged;
        std::function<void(std::chrono::milliseconds)> durationChanged;
        std::function<void()> completed;
        std::function<void(const QString&)> failed; // the text is for the debug console
    };

    virtual ~AudioPlayer() = default;

    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Sets the source; a local file is given as a file: URL.
    virtual void setSource(const QUrl& source) = 0;
    virtual QUrl source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void setVolume(double volume) = 0; // 0..1
    virtual void setRate(double rate) = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::chrono::milliseconds duration() const = 0; // 0 while unknown
    virtual State state() const = 0;
    // Releases the decoder and the output; the player does nothing afterwards.
    virtual void release() = 0;
};

} // namespace qv
