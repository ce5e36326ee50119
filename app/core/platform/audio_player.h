#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

namespace qv {

// One audio player: URL sources (HLS included) and local files; position, duration and completion;
// volume, rate, seek. Implemented over Qt Multimedia by the host, and by a scriptable double in tests.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { stopped, loading, playing, paused, completed, failed };
    Q_ENUM(State)

    using QObject::QObject;
    ~AudioPlayer() override = default;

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
    // Releases the decoder and the output; the player is unusable afterwards.
    virtual void release() = 0;

Q_SIGNALS:
    void stateChanged(qv::AudioPlayer::State state);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void completed();
    void failed(const QString& message);
};

} // namespace qv
