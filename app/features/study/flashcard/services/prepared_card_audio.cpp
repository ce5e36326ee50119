/*
 * Gets a card's sound ready ahead of playback. Creating a clip starts the preparation and keeps
 * its result as a shared task, which both the readiness query and the cleanup wait for. A failed
 * preparation is logged and gives false instead of an exception.
 */
#include "features/study/flashcard/services/prepared_card_audio.h"

#include "core/audio/audio_compatibility.h"
#include "core/config.h"
#include "core/errors.h"
#include "features/study/common/services/card_audio_player.h"

#include <QDebug>

namespace qv {

std::shared_ptr<PreparedCardAudio> PreparedCardAudio::create(QString url)
{
    std::shared_ptr<PreparedCardAudio> clip(new PreparedCardAudio());
    clip->m_url = url;
    // Without a player the clip is still created; its preparation then gives false.
    try {
        clip->m_player = CardAudioPlayer::create();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Prepared card audio: ") + describeError(std::current_exception());
    }
    clip->m_ready = SharedTask<bool>(prepare(std::move(url), clip->m_player));
    return clip;
}

QCoro::Task<bool> PreparedCardAudio::prepare(QString url, std::shared_ptr<CardAudioPlayer> player)
{
    if (!player)
        co_return false;
    try {
        // Only the stream is prepared; a download waits until playback needs it.
        AudioCompatibilityAttempt attempt;
        attempt.url = url;
        const AudioSource source = co_await compatibleAudioSource(attempt);
        // The player may have been released while the source was looked up, and is then given no
        // source.
        if (player->isReleased())
            co_return false;
        player->setSource(source.playerUrl());
        co_await awaitPlayerSource(player, config().cardAudio.prepareLimit);
        co_return true;
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Prepared card audio: ") + describeError(std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> PreparedCardAudio::ready() const
{
    try {
        const bool value = co_await m_ready.get();
        co_return value;
    } catch (...) {
    }
    co_return false;
}

void PreparedCardAudio::discard()
{
    // The task and the player are passed by value, so the cleanup does not depend on this object
    // living on.
    fireAndForget(dispose(m_ready, m_player), "prepared card audio");
}

QCoro::Task<void> PreparedCardAudio::dispose(SharedTask<bool> ready, std::shared_ptr<CardAudioPlayer> player)
{
    try {
        // Waits for the preparation to end, whatever its result, so that the player is not
        // released here while it is still loading.
        co_await ready.get();
    } catch (...) {
    }
    if (!player)
        co_return;
    try {
        player->release();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Study audio cleanup: ") + describeError(std::current_exception());
    }
}

} // namespace qv
