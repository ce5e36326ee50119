/*
 * Decides from the last probe, the save queue and the session whether the learner may type, submit
 * or move on. tick() is the pulse: it works out m_unhealthy, moves the focus when the input locks
 * or opens, and starts a probe when one is due. probe() writes its finding to m_reachable and
 * wakes the queue after an outage. Both end in refreshHealthUi(), which brings a changed state to
 * the view. The same flags gate durationActivity(), which eventFilter() calls on keys, mouse and
 * wheel.
 */
#include "features/study/flashcard/screens/new_card_preview.h"

#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/flashcard/services/card_study_duration.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

#include <QApplication>
#include <QEvent>
#include <QApplicationStateChangeEvent>

// The flashcard screen's locks and health: the probe of the service, the save queue's state, and
// the study time that counts only while both are sound.
namespace qv {

// --- locks ------------------------------------------------------------------------------------

FlashcardHealthInputs NewCardPreview::healthInputs() const
{
    // Built anew for each question, so no lock lags behind the queue or a change of session. Both
    // tokens go in because the rules need the one the screen started under and the one active now.
    FlashcardHealthInputs in;
    in.sessionToken = m_sessionToken;
    in.activeToken = activeAuthToken();
    in.readQueue(currentQueue().get());
    in.reachable = m_reachable;
    in.unhealthy = m_unhealthy;
    in.saving = m_saving;
    return in;
}

bool NewCardPreview::inputLocked() const
{
    return flashcardInputLocked(healthInputs());
}

bool NewCardPreview::locked() const
{
    return flashcardLocked(healthInputs());
}

bool NewCardPreview::submitLocked() const
{
    return flashcardSubmitLocked(healthInputs(), m_correct);
}

FlashcardHealthUi NewCardPreview::healthUiState() const
{
    return flashcardHealthUi(healthInputs());
}

FlashcardStatusLine NewCardPreview::statusLine() const
{
    return flashcardStatusLine(healthInputs(), m_failureText, m_batchAdvancing);
}

bool NewCardPreview::canRestartCard() const
{
    return qv::canRestartCard(m_answered, m_correct, inputLocked(), m_skipping);
}

// --- health -----------------------------------------------------------------------------------

void NewCardPreview::tick()
{
    if (!mounted())
        return;
    FlashcardHealthInputs in = healthInputs();
    m_unhealthy = flashcardTickUnhealthy(in, isReview());
    // The snapshot still holds the old flag; without this the lock below would follow the previous
    // tick.
    in.unhealthy = m_unhealthy;
    const bool inputLock = flashcardInputLocked(in);

    if (inputLock && answerHasFocus()) {
        m_view->clearAnswerFocus();
    }
    // Acts only on the change from locked to open. Done on every tick, it would keep pulling the
    // focus away from whatever the learner had moved to.
    if (m_wasInputLocked && !inputLock) {
        if (m_correct)
            focusActionAfterFrame();
        else
            focusAnswer();
    }
    // Study time stops while the screen waits; a review batch's span stays open while the new
    // card's first probe runs.
    const bool waiting = !m_reachable || m_unhealthy || !sessionCurrent();
    const bool firstProbeOfReviewCard = isReview() && m_probing && !m_reachable;
    if (waiting && !firstProbeOfReviewCard)
        resetDuration();
    m_wasInputLocked = inputLock;

    // Counted from the start of the last probe, so a slow reply does not delay the next one;
    // probe() itself refuses to run twice at once. Before the first probe there is no start time,
    // and the first tick probes immediately.
    if (!m_probeStartedAt || m_clock.elapsed() - *m_probeStartedAt >= config().flashcardScreen.probeSpacing.count()) {
        fireAndForget(probe(), "card screen probe");
        if (!m_keyboardApplied)
            fireAndForget(loadKeyboardSettings(), "card screen keyboard settings");
    }
    refreshHealthUi();
    m_audio->autoplayListening();
}

QCoro::Task<void> NewCardPreview::probe()
{
    if (!mounted() || m_probing || m_sessionToken.isEmpty() || !sessionCurrent())
        co_return;
    m_probing = true;
    m_probeStartedAt = m_clock.elapsed();
    const Guard guard(this);
    std::optional<bool> reachable; // none: the request failed
    try {
        RequestOptions options;
        options.sendTimeout = config().flashcardScreen.probeTimeout;
        options.receiveTimeout = config().flashcardScreen.probeTimeout;
        const QString path = QStringLiteral("/api/v1/auth/me");
        const HttpResponse reply = co_await ApiClient::dio().get(path, options);
        reachable = flashcardProbeReachable(reply);
    } catch (...) {
        reachable.reset();
    }
    // The screen may be gone after the request, so no member is touched before this test. A
    // changed session is not a reason to leave here: its result is dropped below, but m_probing
    // must still fall back to false or no probe could start again.
    if (!guard.self)
        co_return;
    if (guard.current()) {
        const bool wasReachable = m_reachable;
        m_reachable = reachable.value_or(false);
        if (isReview())
            m_duration->lastGoodProbe =
                m_reachable ? std::optional<QDateTime>(m_duration->utcNow()) : std::optional<QDateTime>();
        if (!m_reachable) {
            m_unhealthy = true;
            // A failed request stops the study time at once. A reply that counts as unreachable
            // leaves that to the next tick, which resets while m_reachable is false.
            if (!reachable)
                resetDuration();
        } else if (!wasReachable) {
            // Runs only on the change from unreachable to reachable, which includes the first good
            // probe, as m_reachable starts false.
            if (const auto queue = currentQueue())
                queue->resumeAfterNetworkRecovery();
        }
    }
    m_probing = false;
    refreshHealthUi();
}

void NewCardPreview::refreshHealthUi()
{
    if (!mounted())
        return;
    if (m_shownHealth != healthUiState())
        render();
}

void NewCardPreview::reconnect()
{
    if (m_in.queueLifecycle)
        m_in.queueLifecycle->retry();
    fireAndForget(probe(), "card screen probe");
}

// --- study time -------------------------------------------------------------------------------

bool NewCardPreview::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Wheel:
        durationActivity();
        break;
    case QEvent::ApplicationStateChange:
        if (watched == qApp) {
            m_applicationActive =
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive;
            // Done on leaving and on coming back, so time spent in another application is not
            // counted.
            resetDuration();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NewCardPreview::durationActivity()
{
    DurationGateInputs in;
    in.reviewCard = isReview();
    in.probing = m_probing;
    in.probeStarted = m_probeStartedAt.has_value();
    in.reachable = m_reachable;
    in.unhealthy = m_unhealthy;
    in.mounted = mounted();
    in.hasCard = currentCard() != nullptr;
    in.sessionCurrent = sessionCurrent();
    in.applicationActive = m_applicationActive;
    switch (durationGate(in)) {
    case DurationGate::hold:
        return;
    case DurationGate::reset:
        resetDuration();
        return;
    case DurationGate::count:
        break;
    }
    const auto task = taskId();
    // *task is read whenever there is a report, so activity() must return none when told that
    // there is no task id.
    if (const auto report = m_duration->activity(task.has_value()))
        fireAndForget(CardStudyDuration::save(m_duration, m_sessionToken, *task, *report, isReview()),
                      "study time report");
}

void NewCardPreview::resetDuration()
{
    m_duration->reset();
}

} // namespace qv
