#include "features/study/common/services/card_audio_player.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/platform/platform.h"

#include <QPointer>

namespace qv {

namespace {

using State = AudioPlayer::State;

// What a player reported while a step waited for it. The player's signals reach it through
// `listener`, so none reaches it once it is gone: the completion outlives it for a moment when
// the waiting step ends (its caller may release the player before the wait's frame is freed).
struct PlayerWait {
    QObject listener;
    std::shared_ptr<detail::Completion> done = std::make_shared<detail::Completion>();
    QString failure;
    bool succeeded = false;
};

const QString releasedText = QStringLiteral("Audio player released");

// A failure or the release ends the wait unsucceeded. A released player reports nothing more, so a
// wait on it would otherwise last until its time limit, keeping its caller suspended that long.
void connectEnd(CardAudioPlayer* player, const std::shared_ptr<PlayerWait>& wait)
{
    PlayerWait* w = wait.get();
    QObject::connect(player, &CardAudioPlayer::failed, &w->listener, [w](const QString& error) {
        w->failure = error.isEmpty() ? QStringLiteral("playback failed") : error;
        w->done->finish();
    });
    QObject::connect(player, &CardAudioPlayer::released, &w->listener, [w] {
        w->failure = releasedText;
        w->done->finish();
    });
}

} // namespace

QCoro::Task<void> awaitPlayerSource(std::shared_ptr<CardAudioPlayer> player, std::chrono::milliseconds limit)
{
    if (player->isReleased())
        throw StateError(releasedText);
    if (player->duration() > std::chrono::milliseconds(0))
        co_return;
    auto wait = std::make_shared<PlayerWait>();
    PlayerWait* w = wait.get();
    QObject::connect(player.get(), &CardAudioPlayer::durationChanged, &w->listener,
                     [w](std::chrono::milliseconds length) {
                         if (length > std::chrono::milliseconds(0)) {
                             w->succeeded = true;
                             w->done->finish();
                         }
                     });
    connectEnd(player.get(), wait);
    if (player->state() == State::failed)
        throw StateError(QStringLiteral("Audio source failed"));
    const bool ended = co_await detail::awaitCompletionFor(wait->done, limit);
    if (!ended)
        throw StateError(QStringLiteral("Audio source timeout"));
    if (!w->succeeded)
        throw StateError(w->failure);
}

QCoro::Task<void> resumePlayer(std::shared_ptr<CardAudioPlayer> player, std::chrono::milliseconds limit)
{
    if (player->isReleased())
        throw StateError(releasedText);
    auto wait = std::make_shared<PlayerWait>();
    PlayerWait* w = wait.get();
    QObject::connect(player.get(), &CardAudioPlayer::stateChanged, &w->listener, [w](State state) {
        if (state == State::playing) {
            w->succeeded = true;
            w->done->finish();
        }
    });
    connectEnd(player.get(), wait);
    player->play();
    if (player->state() == State::playing)
        co_return;
    const bool ended = co_await detail::awaitCompletionFor(wait->done, limit);
    if (!ended)
        throw StateError(QStringLiteral("Audio resume timeout"));
    if (!w->succeeded)
        throw StateError(w->failure);
}

CardAudioPlayer::CardAudioPlayer(std::unique_ptr<AudioPlayer> player)
    : m_player(std::move(player))
{
    if (!m_player)
        return;
    // The player may call back after this object is gone only if it outlives it, which it does not;
    // the guard keeps a late call harmless all the same.
    const QPointer<CardAudioPlayer> self(this);
    m_player->setCallbacks(AudioPlayer::Callbacks{
        .stateChanged =
            [self](State state) {
                if (self && !self->isReleased())
                    Q_EMIT self->stateChanged(state);
            },
        .positionChanged =
            [self](std::chrono::milliseconds position) {
                if (self && !self->isReleased())
                    Q_EMIT self->positionChanged(position);
            },
        .durationChanged =
            [self](std::chrono::milliseconds duration) {
                if (self && !self->isReleased())
                    Q_EMIT self->durationChanged(duration);
            },
        .completed =
            [self] {
                if (self && !self->isReleased())
                    Q_EMIT self->completed();
            },
        .failed =
            [self](const QString& error) {
                if (self && !self->isReleased())
                    Q_EMIT self->failed(error);
            },
    });
}

CardAudioPlayer::~CardAudioPlayer()
{
    try {
        release();
    } catch (...) {
        // A destructor does not throw; the platform player is gone either way.
    }
}

std::shared_ptr<CardAudioPlayer> CardAudioPlayer::create()
{
    return std::make_shared<CardAudioPlayer>(Platform::createAudioPlayer());
}

void CardAudioPlayer::setSource(const QUrl& source)
{
    if (m_player)
        m_player->setSource(source);
}

QUrl CardAudioPlayer::source() const
{
    return m_player ? m_player->source() : QUrl();
}

void CardAudioPlayer::play()
{
    if (m_player)
        m_player->play();
}

void CardAudioPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void CardAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void CardAudioPlayer::seek(std::chrono::milliseconds position)
{
    if (m_player)
        m_player->seek(position);
}

void CardAudioPlayer::setVolume(double volume)
{
    if (m_player)
        m_player->setVolume(volume);
}

void CardAudioPlayer::setRate(double rate)
{
    if (m_player)
        m_player->setRate(rate);
}

std::chrono::milliseconds CardAudioPlayer::position() const
{
    return m_player ? m_player->position() : std::chrono::milliseconds(0);
}

std::chrono::milliseconds CardAudioPlayer::duration() const
{
    return m_player ? m_player->duration() : std::chrono::milliseconds(0);
}

CardAudioPlayer::State CardAudioPlayer::state() const
{
    return m_player ? m_player->state() : State::stopped;
}

void CardAudioPlayer::release()
{
    // Taken out first, so that a failing release is not tried again and no event follows it.
    std::unique_ptr<AudioPlayer> player = std::move(m_player);
    if (!player)
        return;
    Q_EMIT released();
    player->release();
}

} // namespace qv
