/*
 * Wires the study page's state to the session and fetches the next task. A build of
 * `studyProvider` gathers what the fetch needs into a `StudyRequest`, and the coroutine then waits
 * for the save queue, flushes it and asks the service. The order matters: the flush has to succeed
 * for the same user's queue before the service is asked. The queue lifecycle, the card type
 * preference and the skip flag each listen to the auth notifier, so a session change reaches them
 * without the page's help.
 */
#include "features/study/page/providers/study_providers.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/auth/providers/auth_provider.h"

namespace qv {

namespace {

// The user id and the token are passed on separately; signed in with an empty token gives an id
// but no token, and signed out gives neither.
void followSession(StudyQueueLifecycle& lifecycle, const AuthState& state)
{
    const bool signedIn = state.status() == AuthStatus::authenticated;
    std::optional<QString> userId;
    std::optional<QString> token;
    if (signedIn && state.user())
        userId = state.user()->id();
    if (signedIn && !activeAuthToken().isEmpty())
        token = activeAuthToken();
    lifecycle.update(userId, token);
}

// Holds all that the fetch needs, so that the coroutine does not touch the provider's `Ref` after
// a suspension.
struct StudyRequest {
    bool signedIn = false;
    QString userId;
    std::optional<QString> preferredCardType;
    bool skipDictation = false;
    std::shared_ptr<StudyQueueLifecycle> lifecycle;
    std::shared_ptr<StudyService> service;
    // The dispose hook cancels through a copy of this token, so copies have to share one state.
    CancelToken cancel;
};

// Takes the request by value because the coroutine outlives the call that started it; a reference
// would dangle after the first suspension.
QCoro::Task<std::shared_ptr<const StudyTask>> fetchStudyTask(StudyRequest request)
{
    if (!request.signedIn)
        co_return std::shared_ptr<const StudyTask>();
    const QString notSynced = QStringLiteral("学习记录尚未同步，请稍后重试。");
    co_await request.lifecycle->ready();
    const auto queue = request.lifecycle->queue();
    // A queue of another user must not be flushed for this request, so a mismatch fails like a
    // missing queue.
    if (request.cancel.isCancelled() || !queue || queue->userId() != request.userId)
        throw StateError(notSynced);
    if (!co_await queue->flush())
        throw StateError(notSynced);
    // The session may have changed during the flush. Comparing the queue object also catches a
    // queue that was replaced for the same user.
    if (request.cancel.isCancelled() || request.lifecycle->queue() != queue)
        throw StateError(QStringLiteral("学习会话已变化。"));
    auto task = co_await request.service->fetchNextTask(request.cancel, request.preferredCardType,
                                                        request.skipDictation);
    if (!request.preferredCardType)
        co_return task;
    // The cast relies on `kind()`: the review kind is returned by `ReviewFlashcardTask` alone. A
    // reply with another kind or card type counts as the preferred type being used up.
    if (task->kind() == StudyTaskKind::reviewFlashcard) {
        const auto* review = static_cast<const ReviewFlashcardTask*>(task.get());
        if (review->card().type() == request.preferredCardType)
            co_return task;
    }
    // The preferred card type has no due cards left.
    co_return StudyTask::fromJson(Json{{"status", "review_type_complete"}});
}

} // namespace

const Provider<std::shared_ptr<StudyQueueLifecycle>> studyQueueProvider{[](Ref& ref) {
    auto lifecycle = std::make_shared<StudyQueueLifecycle>();
    auto auth = ref.read(authProvider);
    StudyQueueLifecycle* raw = lifecycle.get();
    // `raw` is the connection's context object, so the connection ends when the lifecycle is
    // destroyed. Capturing the shared pointer instead would let the connection keep the lifecycle
    // alive.
    QObject::connect(auth.get(), &Notifier::changed, raw, [raw, auth] { followSession(*raw, auth->state()); });
    // The signal reports later changes, so the current state is applied once by hand.
    followSession(*raw, auth->state());
    ref.onDispose([raw] { raw->dispose(); });
    return lifecycle;
}};

const Provider<std::shared_ptr<StudyService>> studyServiceProvider{
    [](Ref&) { return std::make_shared<StudyService>(ApiClient::dio()); }};

const AutoDisposeNotifierProvider<ReviewPreference> reviewPreferenceProvider{[](Ref& ref) {
    auto preference = std::make_shared<ReviewPreference>();
    auto auth = ref.read(authProvider);
    ReviewPreference* raw = preference.get();
    // `cardType` is a plain field: resetting it sends no notification, and the next fetch picks it
    // up.
    QObject::connect(auth.get(), &Notifier::changed, raw, [raw] { raw->cardType.reset(); });
    return preference;
}};

const AutoDisposeNotifierProvider<SkipDictation> skipDictationProvider{[](Ref& ref) {
    auto skip = std::make_shared<SkipDictation>();
    auto auth = ref.read(authProvider);
    SkipDictation* raw = skip.get();
    QObject::connect(auth.get(), &Notifier::changed, raw, [raw] {
        if (raw->state())
            raw->resume();
    });
    return skip;
}};

const FutureProvider<std::shared_ptr<const StudyTask>> studyProvider{
    [](Ref& ref) {
        // The watched providers start a new fetch when they notify; the queue and the service are
        // just read, so their changes do not.
        StudyRequest request;
        const AuthState& state = ref.watch(authProvider)->state();
        request.signedIn = state.status() == AuthStatus::authenticated && state.user();
        request.userId = state.user() ? state.user()->id() : QString();
        request.skipDictation = ref.watch(skipDictationProvider)->state();
        request.preferredCardType = ref.watch(reviewPreferenceProvider)->cardType;
        request.lifecycle = ref.read(studyQueueProvider);
        request.service = ref.read(studyServiceProvider);
        CancelToken cancel = request.cancel;
        // Leaving the page, or a new fetch, aborts the request in flight.
        ref.onDispose([cancel]() mutable { cancel.cancel(); });
        return fetchStudyTask(std::move(request));
    },
    FutureOptions{.retry = false}};

} // namespace qv
