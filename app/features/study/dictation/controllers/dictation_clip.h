#pragma once

#include "core/audio/audio_compatibility.h"
#include "core/serial_chain.h"
#include "features/study/dictation/controllers/dictation_clip_rules.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace qv {

class CardAudioPlayer;
class DictationSentence;
class SentenceDictationController;

// The looped clip of the dictation screen's current sentence: one player at a time, made afresh for
// every start and every compatibility attempt; player commands run one after another on a serial
// chain. Three counters keep overlapping work apart: `generation` ends everything of an earlier
// start (a reveal, a task change, the source text, disposal raise it); the command counter drops a
// queued pause, play or widening that a newer one overtook; `repeating` keeps position events from
// queueing a second jump back.
//
// Destroying the clip ends its work; the player is released once the queued commands are through.
class DictationClip : public QObject {
    Q_OBJECT
public:
    explicit DictationClip(QObject* parent = nullptr);
    ~DictationClip() override;

    // The model whose current sentence, widenings and speed the clip uses.
    void setController(SentenceDictationController* controller);

    // The clip is meant to play (the play button shows pause).
    bool playing() const { return m_playing; }
    // The clip is being prepared (the play button shows "加载中…").
    bool loading() const { return m_loading; }
    bool repeating() const { return m_repeating; }
    // The last failure of the clip; empty when none.
    const QString& error() const { return m_error; }
    DictationClipBounds bounds() const { return m_bounds; }
    bool hasPlayer() const { return bool(m_player); }
    int generation() const { return m_generation; }

    // Prepares and starts the clip of the current sentence from scratch (not awaited).
    void restart();
    QCoro::Task<void> restartAudio();
    // Ends every start and command under way and releases the player (not awaited): a reveal.
    void stop();
    // The same, awaited (the source text waits until the player is gone).
    QCoro::Task<void> stopAndRelease();
    // A new task: whatever runs ends, and the clip shows loading until the next start.
    void resetForNewTask();
    // Pause or play; without a player, or after a failure, a fresh start.
    void toggle();
    // Widens the clip by half a second at its start or end and plays it again from its start.
    void adjust(bool start);
    void setSpeed(double value);

Q_SIGNALS:
    void changed();

private:
    using PlayerPtr = std::shared_ptr<CardAudioPlayer>;

    bool holds(int generation, const QString& token) const;
    bool isCurrent(int generation, const PlayerPtr& player) const;
    std::optional<DictationSentence> currentSentence() const;
    QCoro::Task<void> releaseAudio();
    QCoro::Task<void> startAttempt(PlayerPtr player, AudioCompatibilityAttempt attempt, int generation, QString token);
    void subscribe(const PlayerPtr& player, int generation);
    void onPosition(const PlayerPtr& player, int generation, std::chrono::milliseconds position);
    void onCompleted(const PlayerPtr& player, int generation);
    void repeat(const PlayerPtr& player, int generation);
    void enqueue(std::function<QCoro::Task<void>()> command);
    QCoro::Task<void> toggleCommand(PlayerPtr player, int generation, int command, bool play);
    // Back to the clip start, playing: the loop (only while meant to play) and a widening.
    QCoro::Task<void> jumpCommand(PlayerPtr player, int generation, int command, bool whilePlaying,
                                  QString failureText);
    QCoro::Task<void> speedCommand(PlayerPtr player, int generation, double value);
    void setFailure(const QString& text);

    QPointer<SentenceDictationController> m_controller;
    PlayerPtr m_player;
    QMetaObject::Connection m_positionSubscription;
    QMetaObject::Connection m_completionSubscription;
    QMetaObject::Connection m_failureSubscription;
    QTimer* m_positionTimer;
    int m_generation = 0;
    QString m_token;
    SerialChain m_chain;
    int m_command = 0;
    bool m_playing = false;
    bool m_loading = false;
    bool m_repeating = false;
    DictationClipBounds m_bounds;
    QString m_error;
};

} // namespace qv
