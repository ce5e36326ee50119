/*
 * Holds shared audio players and cancel tokens until they are let go one by one or the session is
 * disposed. A player enters through own, which listens for its completion, and limit can add a
 * position to stop at; both events end in release. That unhooks the session's signals at once but
 * leaves the player's own release to a later turn of the event loop. After dispose, a player
 * passed to own is only scheduled for release and a token passed to track is cancelled
 * immediately.
 */
#include "features/study/common/services/study_card_audio_session.h"

#include "core/errors.h"

#include <QDebug>
#include <QTimer>

namespace qv {

StudyCardAudioSession::StudyCardAudioSession() = default;

StudyCardAudioSession::~StudyCardAudioSession()
{
    dispose();
}

qsizetype StudyCardAudioSession::indexOf(const CardAudioPlayer* player) const
{
    for (qsizetype i = 0; i < m_players.size(); ++i) {
        if (m_players.at(i).player.get() == player)
            return i;
    }
    return -1;
}

// The timer's lambda holds its own shared pointer and no session pointer, so the player lives
// until it runs even if the session is gone.
void StudyCardAudioSession::disposeLater(const std::shared_ptr<CardAudioPlayer>& player)
{
    // Not within the player's own event, whose handler may be the one that releases it.
    QTimer::singleShot(0, [player] {
        // An exception must not escape into Qt's event loop, so a failure is just logged.
        try {
            player->release();
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Study audio cleanup: ") + describeError(std::current_exception());
        }
    });
}

void StudyCardAudioSession::own(std::shared_ptr<CardAudioPlayer> player)
{
    if (!player)
        return;
    if (m_disposed) {
        disposeLater(player);
        return;
    }
    // Owning a player twice would list it twice and connect its signals twice.
    if (indexOf(player.get()) >= 0)
        return;

    // The handlers capture the raw pointer; a shared one stored in the player's own connections
    // would keep the player alive.
    CardAudioPlayer* const raw = player.get();
    Owned owned{player, {}};
    owned.subscriptions.append(connect(raw, &CardAudioPlayer::completed, this, [this, raw] {
        const qsizetype index = indexOf(raw);
        if (index >= 0)
            release(m_players.at(index).player);
    }));
    owned.subscriptions.append(connect(raw, &CardAudioPlayer::failed, this, [](const QString& error) {
        qDebug().noquote() << QStringLiteral("Study audio completion event: ") + error;
    }));
    m_players.append(std::move(owned));
}

bool StudyCardAudioSession::contains(const std::shared_ptr<CardAudioPlayer>& player) const
{
    return player && indexOf(player.get()) >= 0;
}

QCoro::Task<void> StudyCardAudioSession::configure(std::shared_ptr<CardAudioPlayer> player)
{
    Q_UNUSED(player);
    co_return;
}

void StudyCardAudioSession::limit(const std::shared_ptr<CardAudioPlayer>& player, std::chrono::milliseconds stopAt)
{
    const qsizetype index = player ? indexOf(player.get()) : -1;
    if (index < 0)
        return;
    CardAudioPlayer* const raw = player.get();
    Owned& owned = m_players[index];
    // Limits add up, so with several the lowest takes effect first. For a stopAt of 5000 ms a
    // report of 4990 is ignored and one of 5010 releases the player.
    owned.subscriptions.append(
        connect(raw, &CardAudioPlayer::positionChanged, this, [this, raw, stopAt](std::chrono::milliseconds position) {
            if (position < stopAt)
                return;
            const qsizetype at = indexOf(raw);
            if (at >= 0)
                release(m_players.at(at).player);
        }));
    owned.subscriptions.append(connect(raw, &CardAudioPlayer::failed, this, [](const QString& error) {
        qDebug().noquote() << QStringLiteral("Study audio position event: ") + error;
    }));
}

void StudyCardAudioSession::release(const std::shared_ptr<CardAudioPlayer>& player)
{
    const qsizetype index = player ? indexOf(player.get()) : -1;
    if (index < 0)
        return;
    // The argument may refer to the very list entry removed here, so only the moved-out copy is
    // used from now on.
    Owned owned = m_players.takeAt(index);
    for (const QMetaObject::Connection& subscription : std::as_const(owned.subscriptions))
        disconnect(subscription);
    disposeLater(owned.player);
}

void StudyCardAudioSession::track(const CancelToken& token)
{
    if (m_disposed) {
        // The token arrives const, so a copy of it is cancelled.
        CancelToken(token).cancel();
        return;
    }
    m_tokens.insert(token.signal(), token);
}

void StudyCardAudioSession::untrack(const CancelToken& token)
{
    m_tokens.remove(token.signal());
}

void StudyCardAudioSession::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is cancelled, so that a handler calling own or track meanwhile cannot
    // refill the emptied containers.
    m_disposed = true;

    // Taken out first: a cancelled request may untrack its token while this runs.
    const auto tokens = std::exchange(m_tokens, {});
    for (CancelToken token : tokens)
        token.cancel();

    const auto players = std::exchange(m_players, {});
    for (const Owned& owned : players) {
        for (const QMetaObject::Connection& subscription : owned.subscriptions)
            disconnect(subscription);
        disposeLater(owned.player);
    }
}

} // namespace qv
