#pragma once

#include "core/async.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

class CardAudioPlayer;

// A clip loaded ahead of its playback: its own player with the address's stream source already
// set, so that the card's audio starts without waiting for the network. Whoever holds it either
// hands it to playback, which takes its player over, or calls `discard`.
class PreparedCardAudio {
public:
    // Creates the player and starts setting its source.
    static std::shared_ptr<PreparedCardAudio> create(QString url);

    const QString& url() const { return m_url; }
    // Null when no player could be made (then `ready` gives false).
    const std::shared_ptr<CardAudioPlayer>& player() const { return m_player; }
    // True when the source was set in time, false on any failure; never fails.
    QCoro::Task<bool> ready() const;
    bool settled() const { return m_ready.isFinished(); }

    // Waits for `ready`, then releases the player; errors are ignored. Not awaited.
    void discard();

private:
    PreparedCardAudio() = default;
    static QCoro::Task<bool> prepare(QString url, std::shared_ptr<CardAudioPlayer> player);
    static QCoro::Task<void> dispose(SharedTask<bool> ready, std::shared_ptr<CardAudioPlayer> player);

    QString m_url;
    std::shared_ptr<CardAudioPlayer> m_player;
    SharedTask<bool> m_ready;
};

} // namespace qv
