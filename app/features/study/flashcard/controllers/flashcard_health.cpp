/*
 * Decides from one snapshot of session, queue and screen flags what the flashcard screen blocks
 * and what its status line says. readQueue copies the queue's state into the snapshot, and the
 * lock functions work on that alone. The input lock opens with a usable queue and no save running;
 * the full lock also needs the service reachable, the health flag clear and a queue without
 * failures or retry timer.
 */
#include "features/study/flashcard/controllers/flashcard_health.h"

#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

namespace qv {

void FlashcardHealthInputs::readQueue(const StudyQueueLifecycle* lifecycle)
{
    const auto queue = lifecycle ? lifecycle->queue() : nullptr;
    readQueue(queue.get());
}

void FlashcardHealthInputs::readQueue(const StudySaveQueue* queue)
{
    queuePresent = queue != nullptr;
    queueToken = queue ? queue->token() : QString();
    queueError = queue && queue->error().has_value();
    queueFailures = queue ? queue->failures() : 0;
    queueRetryTimer = queue && queue->hasRetryTimer();
    queuePending = queue ? queue->pendingCount() : 0;
}

namespace {

// The session is the one the screen started under, and its queue is there and sound.
bool queueUsable(const FlashcardHealthInputs& in)
{
    // Two empty tokens would compare equal, so a missing session is ruled out first.
    return !in.sessionToken.isEmpty() && in.sessionToken == in.activeToken && in.queuePresent
        && in.queueToken == in.sessionToken && !in.queueError;
}

} // namespace

bool flashcardInputLocked(const FlashcardHealthInputs& in)
{
    return queueUsable(in) ? in.saving : true;
}

bool flashcardLocked(const FlashcardHealthInputs& in)
{
    const bool open = queueUsable(in) && in.reachable && !in.unhealthy && in.queueFailures == 0 && !in.queueRetryTimer;
    return open ? in.saving : true;
}

bool flashcardSubmitLocked(const FlashcardHealthInputs& in, bool correct)
{
    return correct ? flashcardLocked(in) : flashcardInputLocked(in);
}

FlashcardHealthUi flashcardHealthUi(const FlashcardHealthInputs& in)
{
    return {flashcardInputLocked(in), flashcardLocked(in)};
}

bool flashcardTickUnhealthy(const FlashcardHealthInputs& in, bool reviewCard)
{
    const bool trouble =
        !in.reachable || !in.queuePresent || in.queueFailures >= 1 || in.queueRetryTimer || in.queueError;
    if (trouble)
        return true;
    // With no trouble now, an earlier one can still hold the flag: on a new card with unhealthy
    // set, three pending results keep it true, and it clears once none is pending.
    if (reviewCard || in.queuePending == 0)
        return false;
    return in.unhealthy;
}

FlashcardStatusLine flashcardStatusLine(const FlashcardHealthInputs& in, const std::optional<QString>& failureText,
                                        bool batchAdvancing)
{
    FlashcardStatusLine line;
    const bool inputLocked = flashcardInputLocked(in);
    // batchAdvancing silences only the message of the lock; a failure text is shown regardless.
    line.visible = failureText.has_value() || (inputLocked && !batchAdvancing);
    if (!line.visible)
        return line;
    if (failureText)
        line.text = *failureText;
    else if (in.queuePresent && in.queueError)
        line.text = QStringLiteral("学习记录同步异常，请返回后重新进入学习。");
    else if (in.saving) {
        line.text = QStringLiteral("正在保存…");
        line.neutral = true;
    }
    else
        line.text = QStringLiteral("学习暂不可用，请检查登录或学习队列状态。");
    // No reconnect is offered during a save, even when a failure text is showing.
    line.reconnect = !in.saving && (inputLocked || failureText.has_value());
    return line;
}

bool flashcardProbeReachable(const HttpResponse& reply)
{
    const Json* body = reply.jsonObject();
    const Json* success = body ? jsonMember(*body, "success") : nullptr;
    // The type is checked before the value is read, so a "success" of 1 or "true" counts as not
    // reachable.
    return success && success->is_boolean() && success->get<bool>();
}

} // namespace qv
