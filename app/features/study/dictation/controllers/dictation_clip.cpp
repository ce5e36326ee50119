/*
 * Loops the audio clip of the current dictation sentence between two bounds. A restart releases
 * the old player, plans the clip and tries the audio attempts in turn until one plays. From then
 * on position and completion events queue jumps back to the start, while play, pause, adjust and
 * speed requests queue commands on the same chain, so they run after one another. Two counters
 * retire outdated work: m_generation changes with each restart, stop or reset, m_command with each
 * toggle or adjustment. Since the clip, its player or the auth token can change during a wait,
 * coroutines check them again after resuming.
 */
#include "features/study/dictation/controllers/dictation_clip.h"

#include "core/async.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"
#include "features/study/dictation/models/dictation_sentence.h"
#include "features/study/common/services/card_audio_player.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

namespace qv {

namespace {

using State = AudioPlayer::State;

// Releases a player once the commands queued before have run out.
QCoro::Task<void> disposeAfter(QCoro::Task<void> idle, std::shared_ptr<CardAudioPlayer> player,
                               QMetaObject::Connection position, QMetaObject::Connection completion)
{
    co_await std::move(idle);
    QObject::disconnect(position);
    QObject::disconnect(completion);
    if (!player)
        co_return;
    try {
        player->release();
    } catch (...) {
        // A player that fails to release is gone all the same.
    }
}

// Keeps the exception of one queued command from going further: it ends in the debug log.
QCoro::Task<void> logged(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Dictation audio queue: ") + describeError(std::current_exception());
    }
}

// A finished task, for queued commands whose clip is gone by the time their turn comes.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

DictationClip::DictationClip(QObject* parent)
    : QObject(parent)
    , m_positionTimer(new QTimer(this))
{
    // Positions are read on a fixed beat as well as when the player reports them, so that the loop
    // jumps back promptly whatever the platform's own reporting rate.
    m_positionTimer->setInterval(config().dictationClip.positionInterval);
    connect(m_positionTimer, &QTimer::timeout, this, [this] {
        // The timer passes the present generation, so here it is m_playing and m_repeating, tested
        // in repeat, that prevent a needless jump.
        if (m_player)
            onPosition(m_player, m_generation, m_player->position());
    });
}

DictationClip::~DictationClip()
{
    // The release runs on in a coroutine that owns the player and the connections itself, so its
    // body reads no member of the destroyed clip.
    ++m_generation;
    fireAndForget(disposeAfter(m_chain.idle(), std::move(m_player), m_positionSubscription, m_completionSubscription),
                  "dictation clip release");
}

void DictationClip::setController(SentenceDictationController* controller)
{
    // Null is allowed: there is then no sentence, the speed counts as 1.0, both extras as 0, and
    // adjust and setSpeed do nothing.
    m_controller = controller;
}

bool DictationClip::holds(int generation, const QString& token) const
{
    // True while no later restart, stop or reset has happened and the auth token is still the one
    // the run began with.
    return m_generation == generation && activeAuthToken() == token;
}

bool DictationClip::isCurrent(int generation, const PlayerPtr& player) const
{
    // The generation alone is not enough, because one restart can create several players, one per
    // attempt. A null player is never current.
    return m_generation == generation && player && m_player == player;
}

std::optional<DictationSentence> DictationClip::currentSentence() const
{
    return m_controller ? m_controller->current() : std::nullopt;
}

void DictationClip::setFailure(const QString& text)
{
    // The player stays in m_player; the non-empty m_error is what makes the next toggle or
    // adjustment restart from scratch.
    m_playing = false;
    m_error = text;
    Q_EMIT changed();
}

void DictationClip::restart()
{
    fireAndForget(restartAudio(), "dictation clip start");
}

QCoro::Task<void> DictationClip::restartAudio()
{
    const QPointer<DictationClip> self(this);
    // Taking a new number makes runs still waiting give up. With two quick restarts numbered 4 and
    // 5, run 4 resumes, finds 5 in holds and returns without touching the flags, which now belong
    // to run 5.
    const int generation = ++m_generation;
    const QString token = activeAuthToken();
    m_token = token;
    m_loading = true;
    m_playing = false;
    m_repeating = false;
    m_error.clear();
    Q_EMIT changed();

    // Waits for queued commands and the release of the old player, so that the new one is not
    // created beside it.
    co_await releaseAudio();
    if (!self || !holds(generation, token))
        co_return;
    const auto sentence = currentSentence();
    if (!sentence) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    if (!StudyKeyboardSettings::audioRegionKnown()) {
        // The plan takes the region as an input, so it has to be known first. This wait can
        // outlast the run, hence the second check.
        co_await StudyKeyboardSettings::ensureAudioRegion();
        if (!self || !holds(generation, token))
            co_return;
    }
    const DictationClipPlan plan = dictationClipPlan(*sentence, m_controller ? m_controller->startExtra() : 0.0,
                                                     m_controller ? m_controller->endExtra() : 0.0,
                                                     StudyKeyboardSettings::audioInChina());
    if (!plan.error.isEmpty()) {
        m_loading = false;
        m_error = plan.error;
        Q_EMIT changed();
        co_return;
    }
    m_bounds = plan.bounds;

    const QList<AudioCompatibilityAttempt> attempts = audioCompatibilityAttempts(plan.urls);
    for (qsizetype i = 0; i < attempts.size(); ++i) {
        if (!self || !holds(generation, token))
            co_return;
        std::exception_ptr failure;
        PlayerPtr player;
        try {
            // Stored in m_player before the attempt starts, because startAttempt gives up on a
            // player that is not the current one.
            player = CardAudioPlayer::create();
            m_player = player;
            co_await startAttempt(player, attempts.at(i), generation, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            // No exception does not prove that audio plays: startAttempt also returns quietly when
            // it has been overtaken. The flags are therefore set only for a player that is still
            // current.
            if (isCurrent(generation, player) && holds(generation, token)) {
                m_loading = false;
                m_playing = true;
                Q_EMIT changed();
            }
            co_return;
        }
        qDebug().noquote() << QStringLiteral("Dictation audio startup: ") + describeError(failure);
        // If creation itself threw, player is null and isCurrent would be false, so the generation
        // alone decides whether the failure still matters.
        if (!(player ? isCurrent(generation, player) : m_generation == generation) || !holds(generation, token))
            co_return;
        if (i + 1 < attempts.size()) {
            co_await releaseAudio();
            if (!self || !holds(generation, token))
                co_return;
            continue;
        }
        // Cleared before setFailure emits changed, so that listeners see the end of loading and
        // the error together.
        m_loading = false;
        setFailure(QStringLiteral("音频播放失败，请点击播放重试。"));
    }
}

QCoro::Task<void> DictationClip::startAttempt(PlayerPtr player, AudioCompatibilityAttempt attempt, int generation,
                                              QString token)
{
    const QPointer<DictationClip> self(this);
    // self is tested first, since the other two checks read members of a clip that may have been
    // destroyed during the wait.
    const auto current = [&] { return self && isCurrent(generation, player) && holds(generation, token); };
    // The platform player keeps its source loaded when it reaches the end, so the loop can seek back.
    const AudioSource source = co_await compatibleAudioSource(attempt);
    if (!current())
        co_return;
    player->setSource(source.playerUrl());
    co_await awaitPlayerSource(player, config().dictationClip.sourceLimit);
    if (!current())
        co_return;
    // Position and rate are set once the source is ready and before playback begins, so the clip
    // starts at its own bound and at the chosen speed. The bounds were stored by restartAudio.
    player->seek(m_bounds.start);
    player->setRate(m_controller ? m_controller->speed() : 1.0);
    subscribe(player, generation);
    co_await resumePlayer(player, config().dictationClip.commandLimit);
}

void DictationClip::subscribe(const PlayerPtr& player, int generation)
{
    QObject::disconnect(m_positionSubscription);
    QObject::disconnect(m_completionSubscription);
    QObject::disconnect(m_failureSubscription);
    // The handlers hold the player weakly: a strong pointer inside a connection of the player
    // would keep it alive for as long as the connection lasts.
    const std::weak_ptr<CardAudioPlayer> weak = player;
    m_positionSubscription = connect(player.get(), &CardAudioPlayer::positionChanged, this,
                                     [this, weak, generation](std::chrono::milliseconds position) {
                                         if (const auto p = weak.lock())
                                             onPosition(p, generation, position);
                                     });
    m_completionSubscription = connect(player.get(), &CardAudioPlayer::completed, this, [this, weak, generation] {
        if (const auto p = weak.lock())
            onCompleted(p, generation);
    });
    // A stream that breaks off while it plays would otherwise leave the button on pause in silence.
    m_failureSubscription = connect(player.get(), &CardAudioPlayer::failed, this, [this, weak, generation](const QString& error) {
        const auto p = weak.lock();
        // While loading, restartAudio deals with failures itself and may still have another
        // attempt to try, so no message is shown then.
        if (!p || !isCurrent(generation, p) || activeAuthToken() != m_token || m_loading)
            return;
        qDebug().noquote() << QStringLiteral("Dictation audio playback: ") + error;
        setFailure(QStringLiteral("音频播放失败，请点击播放重试。"));
    });
    m_positionTimer->start();
}

void DictationClip::onPosition(const PlayerPtr& player, int generation, std::chrono::milliseconds position)
{
    try {
        if (activeAuthToken() != m_token || !isCurrent(generation, player))
            return;
        // Reaching the end exactly counts: with an end of 5000 ms, a report of 4990 does nothing
        // and 5000 or 5030 asks for the jump. Several reports may pass the end before the jump
        // runs; repeat lets one through.
        if (position >= m_bounds.end)
            repeat(player, generation);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Dictation position event: ") + describeError(std::current_exception());
    }
}

void DictationClip::onCompleted(const PlayerPtr& player, int generation)
{
    try {
        if (activeAuthToken() != m_token)
            return;
        // Needed when the audio finishes before m_bounds.end, as no position would then reach the
        // bound and the loop would stop.
        repeat(player, generation);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Dictation completion event: ") + describeError(std::current_exception());
    }
}

void DictationClip::repeat(const PlayerPtr& player, int generation)
{
    if (!isCurrent(generation, player) || !m_playing || m_repeating)
        return;
    // Set until the queued jump has run, because the timer and the player can both report the same
    // passing of the end.
    m_repeating = true;
    // The number is read, not raised: a loop jump gives way to a later toggle or adjustment but
    // does not cancel one already queued.
    const int command = m_command;
    const QPointer<DictationClip> self(this);
    enqueue([self, player, generation, command] {
        return self ? self->jumpCommand(player, generation, command, true, QStringLiteral("循环播放失败，请重试。"))
                    : nothing();
    });
}

QCoro::Task<void> DictationClip::releaseAudio()
{
    m_positionTimer->stop();
    // Emptied before the wait, so isCurrent rejects the old player at once, even though its
    // position and completion signals stay connected until the queue is idle.
    PlayerPtr player = std::exchange(m_player, nullptr);
    const QMetaObject::Connection position = std::exchange(m_positionSubscription, {});
    const QMetaObject::Connection completion = std::exchange(m_completionSubscription, {});
    QObject::disconnect(std::exchange(m_failureSubscription, {}));
    co_await disposeAfter(m_chain.idle(), std::move(player), position, completion);
}

void DictationClip::stop()
{
    // Raising the generation makes pending starts and queued commands drop out when they resume.
    // The error text is left as it is.
    ++m_generation;
    m_playing = false;
    m_loading = false;
    m_repeating = false;
    Q_EMIT changed();
    fireAndForget(releaseAudio(), "dictation clip release");
}

QCoro::Task<void> DictationClip::stopAndRelease()
{
    // Same as stop, except that the caller can wait until the player has been released.
    ++m_generation;
    m_playing = false;
    m_loading = false;
    m_repeating = false;
    Q_EMIT changed();
    co_await releaseAudio();
}

void DictationClip::resetForNewTask()
{
    ++m_generation;
    m_playing = false;
    // Loading stays on until a restart finishes or a stop clears it, and meanwhile toggle and
    // adjust do nothing. The old player is not released here; the next restart does that.
    m_loading = true;
    m_repeating = false;
    m_error.clear();
    Q_EMIT changed();
}

void DictationClip::enqueue(std::function<QCoro::Task<void>()> command)
{
    fireAndForget(logged(m_chain.run<void>(std::move(command))), "dictation audio command");
}

void DictationClip::toggle()
{
    if (m_loading)
        return;
    if (!m_player || !m_error.isEmpty()) {
        restart();
        return;
    }
    const int generation = m_generation;
    const int command = ++m_command;
    // The state flips before the command runs, so the display follows at once. After quick presses
    // numbered 7, 8 and 9, those still waiting in the queue find 9 in m_command and only the last
    // acts.
    m_playing = !m_playing;
    Q_EMIT changed();
    const bool play = m_playing;
    const PlayerPtr player = m_player;
    const QPointer<DictationClip> self(this);
    enqueue([self, player, generation, command, play] {
        return self ? self->toggleCommand(player, generation, command, play) : nothing();
    });
}

QCoro::Task<void> DictationClip::toggleCommand(PlayerPtr player, int generation, int command, bool play)
{
    const QPointer<DictationClip> self(this);
    if (!isCurrent(generation, player) || m_command != command)
        co_return;
    bool failed = false;
    try {
        if (play)
            co_await resumePlayer(player, config().dictationClip.commandLimit);
        else
            player->pause();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Dictation audio command: ") + describeError(std::current_exception());
        failed = true;
    }
    // An outdated failure is dropped, so it cannot overwrite the state set by a newer command or
    // player.
    if (failed && self && isCurrent(generation, player) && m_command == command)
        setFailure(QStringLiteral("音频操作失败，请重试。"));
}

QCoro::Task<void> DictationClip::jumpCommand(PlayerPtr player, int generation, int command, bool whilePlaying,
                                             QString failureText)
{
    const QPointer<DictationClip> self(this);
    if (!isCurrent(generation, player))
        co_return;
    bool failed = false;
    // A loop jump passes whilePlaying as true and is skipped when paused; an adjustment passes
    // false and seeks regardless. The start is read here, not when queued, so the latest bounds
    // apply.
    if (m_command == command && (m_playing || !whilePlaying)) {
        try {
            player->seek(m_bounds.start);
            if (player->state() != State::playing)
                co_await resumePlayer(player, config().dictationClip.commandLimit);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Dictation audio jump: ") + describeError(std::current_exception());
            failed = true;
        }
    }
    if (!self || !isCurrent(generation, player))
        co_return;
    if (failed && m_command == command)
        setFailure(failureText);
    // Cleared even when the seek was skipped. If a pause overtakes a loop jump, a flag left set
    // would make repeat ignore the end after playback resumes.
    m_repeating = false;
}

void DictationClip::adjust(bool start)
{
    if (m_loading || !m_controller)
        return;
    // Comes first, so that both the restart and the new bounds below use the changed extras.
    m_controller->adjust(start);
    const auto sentence = currentSentence();
    const auto ts = sentence ? dictationTimeStamp(*sentence) : std::nullopt;
    const auto te = sentence ? dictationEndTimeStamp(*sentence) : std::nullopt;
    if (!m_player || !m_error.isEmpty() || !ts || !te) {
        restart();
        return;
    }
    m_bounds = dictationClipBounds(*ts, *te, m_controller->startExtra(), m_controller->endExtra());
    const int generation = m_generation;
    const int command = ++m_command;
    m_playing = true;
    // Blocks loop jumps while this one is queued, since the old position may already lie beyond
    // the new end.
    m_repeating = true;
    Q_EMIT changed();
    const PlayerPtr player = m_player;
    const QPointer<DictationClip> self(this);
    enqueue([self, player, generation, command] {
        return self ? self->jumpCommand(player, generation, command, false, QStringLiteral("音频定位失败，请重试。"))
                    : nothing();
    });
}

void DictationClip::setSpeed(double value)
{
    if (!m_controller)
        return;
    // Stored even without a player or while loading, because startAttempt reads the speed from the
    // controller when it starts playback.
    m_controller->setSpeed(value);
    if (!m_player || m_loading)
        return;
    const int generation = m_generation;
    const PlayerPtr player = m_player;
    const QPointer<DictationClip> self(this);
    enqueue([self, player, generation, value] {
        return self ? self->speedCommand(player, generation, value) : nothing();
    });
}

QCoro::Task<void> DictationClip::speedCommand(PlayerPtr player, int generation, double value)
{
    // Skips outdated values: a queued change to 1.25 does nothing once the controller reports 1.5.
    // m_command plays no part, so a speed change does not cancel a waiting jump or toggle.
    if (!isCurrent(generation, player) || !m_controller || m_controller->speed() != value)
        co_return;
    try {
        player->setRate(value);
    } catch (...) {
        // The rate stays as it was.
    }
}

} // namespace qv
