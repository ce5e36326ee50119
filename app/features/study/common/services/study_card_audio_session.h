#pragma once

#include "core/network/http_types.h"
#include "features/study/common/services/card_audio_player.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {

// The audio players and running audio requests of one visit of the study page. Every player is
// released exactly once (when its playback completes, when the screen releases it, or when the
// visit ends) and no request outlives the visit. Nothing here throws: failures go to the debug log.
// After every wait the playback code checks `disposed()` and `contains(player)`: a player that is
// no longer owned must not be used again.
class StudyCardAudioSession : public QObject {
    Q_OBJECT
public:
    StudyCardAudioSession();
    // Ends the visit if the page did not.
    ~StudyCardAudioSession() override;

    bool disposed() const { return m_disposed; }

    // Takes a new player in; its completion releases it. After `dispose` the player is released at once.
    void own(std::shared_ptr<CardAudioPlayer> player);
    bool contains(const std::shared_ptr<CardAudioPlayer>& player) const;
    // Awaited before each playback; it changes nothing.
    QCoro::Task<void> configure(std::shared_ptr<CardAudioPlayer> player);
    // An owned player is released at its first position at or beyond `stopAt`.
    void limit(const std::shared_ptr<CardAudioPlayer>& player, std::chrono::milliseconds stopAt);
    // Forgets the player and releases it (on the next turn of the event loop); nothing when not owned.
    void release(const std::shared_ptr<CardAudioPlayer>& player);

    // A running request; after `dispose` the token is cancelled at once.
    void track(const CancelToken& token);
    void untrack(const CancelToken& token);

    // Ends the visit: cancels every tracked request and releases every owned player.
    void dispose();

private:
    struct Owned {
        std::shared_ptr<CardAudioPlayer> player;
        // The completion subscription first, then any position limit.
        QList<QMetaObject::Connection> subscriptions;
    };

    qsizetype indexOf(const CardAudioPlayer* player) const;
    static void disposeLater(const std::shared_ptr<CardAudioPlayer>& player);

    // In the order of registration.
    QList<Owned> m_players;
    QHash<const CancelToken::Signal*, CancelToken> m_tokens;
    bool m_disposed = false;
};

} // namespace qv
