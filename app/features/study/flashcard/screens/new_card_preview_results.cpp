/*
 * Records a finished card and moves on only once its result has been accepted. saveNewCard()
 * queues the result and calls advance(); after the last card completeNewBatch() schedules
 * finishNewBatch(), which flushes the queue before it reports the batch as done. finishReview()
 * queues the result or posts it directly, then hands over to the callbacks in m_in. The coroutines
 * raise m_saving or m_finishingBatch before they wait and consult a Guard afterwards, since the
 * screen or the session may have changed meanwhile.
 */
#include "features/study/flashcard/screens/new_card_preview.h"

#include "core/async.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/session.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/flashcard/services/card_skip_service.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

#include <QTimer>

// The flashcard screen's results: a new card's through the save queue, the end of a new-card
// batch, and a review card's through the queue or straight to the service.
namespace qv {

namespace {

const QString kIncompleteTask = QStringLiteral("学习任务数据不完整，请返回后重新进入学习。");
const QString kSaveFailed = QStringLiteral("学习记录保存失败，请重试。");
const QString kReviewIncomplete = QStringLiteral("复习任务数据不完整。");
const QString kReviewUnconfirmed = QStringLiteral("复习记录未确认，请重试或重新进入教室。");
const QString kBatchEndUnconfirmed = QStringLiteral("课程完成记录尚未确认，请重试。");

bool statusSuccess(const HttpResponse& reply)
{
    // A body that is no JSON object, or one without a status, counts as not successful.
    const Json* body = reply.jsonObject();
    return body && jsonOptionalString(*body, "status") == QStringLiteral("success");
}

} // namespace

// --- new-card results -----------------------------------------------------------------------

QCoro::Task<void> NewCardPreview::saveNewCard(QString action, bool remember)
{
    const auto queue = currentQueue();
    const Flashcard* card = currentCard();
    const auto cardId = card ? card->id() : std::nullopt;
    const auto task = taskId();
    const auto element = m_in.task ? jsonOptionalString(m_in.task->json(), "moduleElementId") : std::nullopt;
    // enqueue() needs all of these. m_saving is not set yet, so leaving here does not lock the
    // card.
    if (!queue || !cardId || !task || !element) {
        m_failureText = kIncompleteTask;
        render();
        co_return;
    }
    m_saving = true;
    m_failureText.reset();
    // The card is locked from here; it shows it is saving once the store makes it wait. A store
    // that is done at once goes on to the next card before the loop turns, and the card would be
    // laid out for a state nobody sees.
    renderSoon();
    const Guard guard(this);
    const quint64 generation = m_cardGeneration;
    const auto sameCard = [&] { return guard.current() && generation == m_cardGeneration; };
    bool queued = false;
    bool failed = false;
    try {
        // The choice not to confirm again is stored before the result.
        if (remember) {
            co_await card_skips::storeDontAsk(ApiClient::dio(), action);
            if (!guard.mounted())
                co_return;
        }
        // Storing the choice takes a request. If the session or the card changed during it,
        // nothing is queued, and the code below only unlocks and renders.
        if (sameCard()) {
            co_await queue->enqueue(*cardId, *element, *task, action);
            queued = true;
        }
    } catch (...) {
        failed = true;
    }
    // Tests mounted() and not current(), because m_saving has to be cleared even when the session
    // has changed.
    if (!guard.mounted())
        co_return;
    m_saving = false;
    if (failed)
        m_failureText = kSaveFailed;
    // advance() works on whatever card is current, so it may run only while that is still the card
    // just queued; otherwise a card would be passed over without a result.
    if (queued && sameCard())
        advance(true);
    else
        render();
}

// --- the end of a new-card batch --------------------------------------------------------------

void NewCardPreview::completeNewBatch()
{
    BatchEndInputs in;
    in.mounted = mounted();
    in.newCardTask = m_in.task && !m_in.reviewTask;
    in.loaded = m_cards.has_value();
    in.hasCurrentCard = currentCard() != nullptr;
    in.finishing = m_finishingBatch;
    in.hasDoneCallback = bool(m_in.onNewBatchDone);
    in.sessionCurrent = sessionCurrent();
    if (!shouldCompleteNewBatch(in))
        return;
    // Set before the timer fires, so another call in between reports a finish under way to
    // shouldCompleteNewBatch().
    m_finishingBatch = true;
    render();
    // Waits one loop turn because advance() calls this in the middle of its work and still has
    // audio and focus to set, while the end of the batch can replace the screen.
    QTimer::singleShot(0, this, [this] {
        if (mounted() && sessionCurrent())
            fireAndForget(finishNewBatch(), "new-card batch end");
    });
}

void NewCardPreview::retryBatchEnd()
{
    // Without an error text the view goes back from the message with the retry button to the
    // progress page. finishNewBatch() cleared m_finishingBatch when it failed, which lets the end
    // be scheduled again.
    m_batchEndError.reset();
    render();
    completeNewBatch();
}

QCoro::Task<void> NewCardPreview::finishNewBatch()
{
    const Guard guard(this);
    const auto queue = currentQueue();
    const auto task = taskId();
    // The id becomes part of the URL. Without a usable segment no request is sent, and the end is
    // shown as unconfirmed.
    const auto segment = task ? optionalPathSegment(*task) : std::nullopt;
    bool finished = false;
    try {
        if (queue && segment) {
            // The queued results go out first, so the service is not told that the batch is
            // finished while some are still waiting here. If the flush fails, the request is not
            // made.
            const bool flushed = co_await queue->flush();
            if (!guard.current())
                co_return;
            if (flushed) {
                const QString path = QStringLiteral("/api/v1/study/finish-new-cards/") + *segment;
                const HttpResponse reply = co_await ApiClient::dio().post(path);
                if (!guard.current())
                    co_return;
                finished = statusSuccess(reply);
            }
        }
    } catch (...) {
        finished = false;
    }
    if (!guard.current())
        co_return;
    if (finished) {
        // The study page replaces this screen.
        const auto done = m_in.onNewBatchDone;
        // Called through a local copy: the callback may destroy the screen together with m_in, and
        // a function object must outlive its own call.
        done();
        co_return;
    }
    m_finishingBatch = false;
    m_batchEndError = kBatchEndUnconfirmed;
    render();
}

// --- review results ---------------------------------------------------------------------------

QCoro::Task<void> NewCardPreview::finishReview(QString action, bool remember)
{
    if (locked() || !m_in.reviewTask)
        co_return;
    const auto record = m_in.reviewTask->task();
    const auto task = record ? record->id() : std::nullopt;
    const auto date = record ? jsonOptionalString(record->json(), "date") : std::nullopt;
    const Flashcard* card = currentCard();
    const auto cardId = card ? card->id() : std::nullopt;
    if (!task || !cardId) {
        m_failureText = kReviewIncomplete;
        render();
        co_return;
    }
    const bool hasAdvance = bool(m_in.advance);
    // Stays set on success, so a second press cannot record the card again while the callbacks
    // take over. Only the failure path at the end clears it.
    m_saving = true;
    m_failureText.reset();
    m_batchAdvancing = reviewHidesStatus(action, hasAdvance, remember);
    render();
    const Guard guard(this);
    try {
        if (remember) {
            co_await card_skips::storeDontAsk(ApiClient::dio(), action);
            if (!guard.mounted())
                co_return;
        }
        if (!guard.current())
            co_return;
        const auto queue = currentQueue();
        if (!queue || !date)
            throw StateError(kReviewUnconfirmed);
        // The queue branch calls m_in.advance without testing it, so reviewRoute() may choose it
        // only when hasAdvance is true.
        if (reviewRoute(action, hasAdvance) == ReviewRoute::queue) {
            co_await queue->enqueueReview(action, *cardId, *date, *task);
            if (!guard.current())
                co_return;
            m_audio->cancelAudio(true);
            if (m_in.rememberCard)
                m_in.rememberCard(*cardId);
            const auto next = m_in.advance;
            next(action);
            co_return;
        }
        // The direct request bypasses the queue, so results already waiting there are delivered
        // before it.
        const bool flushed = co_await queue->flush();
        if (!guard.current())
            co_return;
        if (!flushed)
            throw StateError(kReviewUnconfirmed);
        const Json body = {{"taskId", toStd(*task)},
                           {"cardId", toStd(*cardId)},
                           {"action", toStd(action)},
                           {"expectedDate", toStd(*date)}};
        const QString path = QStringLiteral("/api/v1/study/save-review-card");
        const HttpResponse reply = co_await ApiClient::dio().post(path, body);
        if (!guard.current())
            co_return;
        const Json* object = reply.jsonObject();
        const Json* saved = object ? jsonMember(*object, "saved") : nullptr;
        // Both signs are required: a status of success with `saved` missing, false or the string
        // "true" still counts as unconfirmed.
        if (!statusSuccess(reply) || !saved || !saved->is_boolean() || !saved->get<bool>())
            throw StateError(kReviewUnconfirmed);
        m_audio->cancelAudio(true);
        if (m_in.rememberCard)
            m_in.rememberCard(*cardId);
        if (m_in.reload) {
            const auto reload = m_in.reload;
            reload();
        }
        co_return;
    } catch (...) {
    }
    // Reached only after an exception, as the other paths through the try block return. m_correct
    // is left alone, so the next submit() tries to record the same answer again.
    if (!guard.mounted())
        co_return;
    m_saving = false;
    m_batchAdvancing = false;
    m_failureText = kReviewUnconfirmed;
    render();
}

} // namespace qv
