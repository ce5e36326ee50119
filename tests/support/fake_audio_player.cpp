/*
 * Simulates an audio player whose platform side is scripted by a test. Calls from the code under
 * test are logged in a shared Control, and the Control's event methods store a new value before
 * passing it to the installed callbacks. pause() and stop() report their state before they return,
 * while the outcome of play() and a loaded duration arrive through zero-length timers and so need
 * a running event loop.
 */
#include "support/fake_audio_player.h"

#include "core/platform/platform.h"

#include <QTimer>

#include <stdexcept>

namespace qv::test {

// Setting the same state twice reports it twice, as there is no comparison with the old one.
void FakeAudioPlayer::Control::setState(State next)
{
    if (!live())
        return;
    state = next;
    if (m_callbacks.stateChanged)
        m_callbacks.stateChanged(next);
}

void FakeAudioPlayer::Control::reachPosition(std::chrono::milliseconds at)
{
    if (!live())
        return;
    position = at;
    if (m_callbacks.positionChanged)
        m_callbacks.positionChanged(at);
}

void FakeAudioPlayer::Control::setDuration(std::chrono::milliseconds length)
{
    if (!live())
        return;
    duration = length;
    if (m_callbacks.durationChanged)
        m_callbacks.durationChanged(length);
}

void FakeAudioPlayer::Control::complete()
{
    if (!live())
        return;
    state = State::completed;
    if (m_callbacks.stateChanged)
        m_callbacks.stateChanged(state);
    // The state callback may release or destroy the player, in which case completion must not be
    // reported as well.
    if (live() && m_callbacks.completed)
        m_callbacks.completed();
}

void FakeAudioPlayer::Control::fail(const QString& error)
{
    if (!live())
        return;
    state = State::failed;
    if (m_callbacks.stateChanged)
        m_callbacks.stateChanged(state);
    if (live() && m_callbacks.failed)
        m_callbacks.failed(error);
}

FakeAudioPlayer::FakeAudioPlayer(std::shared_ptr<Control> control)
    : m_control(std::move(control))
{
}

FakeAudioPlayer::~FakeAudioPlayer()
{
    m_control->destroyed = true;
    m_control->m_callbacks = {};
}

void FakeAudioPlayer::setCallbacks(Callbacks callbacks)
{
    m_control->m_callbacks = std::move(callbacks);
}

void FakeAudioPlayer::setSource(const QUrl& source)
{
    m_control->calls.append(QStringLiteral("setSource ") + source.toString());
    m_control->source = source;
}

QUrl FakeAudioPlayer::source() const
{
    return m_control->source;
}

void FakeAudioPlayer::play()
{
    m_control->calls.append(QStringLiteral("play"));
    // The weak pointer keeps a pending timer from prolonging the Control's life. onPlay is copied
    // now, so changing it later affects only the next play(), whereas failureText is read when the
    // timer fires.
    const std::weak_ptr<Control> weak = m_control;
    const OnPlay onPlay = m_control->onPlay;
    if (onPlay == OnPlay::nothing)
        return;
    QTimer::singleShot(0, [weak, onPlay] {
        const auto control = weak.lock();
        if (!control)
            return;
        if (onPlay == OnPlay::startPlaying)
            control->setState(State::playing);
        else
            control->fail(control->failureText);
    });
}

void FakeAudioPlayer::pause()
{
    m_control->calls.append(QStringLiteral("pause"));
    m_control->setState(State::paused);
}

void FakeAudioPlayer::stop()
{
    m_control->calls.append(QStringLiteral("stop"));
    m_control->setState(State::stopped);
}

void FakeAudioPlayer::seek(std::chrono::milliseconds position)
{
    m_control->calls.append(QStringLiteral("seek %1").arg(position.count()));
    // Moves the position without a callback; reachPosition() is what reports progress.
    m_control->position = position;
}

void FakeAudioPlayer::setVolume(double volume)
{
    m_control->calls.append(QStringLiteral("volume %1").arg(volume));
}

void FakeAudioPlayer::setRate(double rate)
{
    m_control->calls.append(QStringLiteral("rate %1").arg(rate));
}

std::chrono::milliseconds FakeAudioPlayer::position() const
{
    return m_control->position;
}

std::chrono::milliseconds FakeAudioPlayer::duration() const
{
    return m_control->duration;
}

AudioPlayer::State FakeAudioPlayer::state() const
{
    return m_control->state;
}

void FakeAudioPlayer::release()
{
    m_control->calls.append(QStringLiteral("release"));
    // Counted before the hook runs, so onRelease already sees released() as true and later events
    // are dropped. A second release() is logged and counted again.
    ++m_control->releases;
    m_control->m_callbacks = {};
    if (m_control->onRelease)
        m_control->onRelease();
    if (m_control->throwOnRelease)
        throw std::runtime_error("fake release failure");
}

void LoadingFakeAudioPlayer::setSource(const QUrl& source)
{
    FakeAudioPlayer::setSource(source);
    const std::weak_ptr<Control> weak = control();
    QTimer::singleShot(0, [weak] {
        if (const auto c = weak.lock())
            c->setDuration(sourceDuration);
    });
}

FakeAudioPlayers::FakeAudioPlayers()
{
    // The factory holds its own reference to the list, so it can still append after this struct is
    // gone. Controls are listed in creation order.
    Platform::registerAudioPlayer([created = created] {
        auto player = std::make_unique<FakeAudioPlayer>();
        created->append(player->control());
        return player;
    });
}

} // namespace qv::test
