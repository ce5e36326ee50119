#include "core/async.h"

#include <QDebug>

namespace qv {

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qDebug().noquote() << "qv:" << what << "failed:" << describeError(std::current_exception());
    }
}

} // namespace

void fireAndForget(QCoro::Task<void> task, const char* what)
{
    // The guarded task runs eagerly and destroys itself when it ends.
    [[maybe_unused]] auto detached = guarded(std::move(task), what);
}

QCoro::Task<void> yieldOnce()
{
    co_await sleepFor(std::chrono::milliseconds(0));
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
}

namespace detail {

QCoro::Task<void> awaitCompletion(std::shared_ptr<Completion> completion)
{
    if (completion->finished)
        co_return;
    co_await qCoro(completion.get(), &Completion::done);
}

QCoro::Task<bool> awaitCompletionFor(std::shared_ptr<Completion> completion, std::chrono::milliseconds timeout)
{
    if (completion->finished)
        co_return true;
    // Whichever comes first, the completion or the time-out, finishes `either`; both resume the
    // waiter on a later turn of the loop, never inside a timer's own signal. The time limit is a
    // child of `either`, so it ends with the wait and nothing stays behind to fire later.
    auto either = std::make_shared<Completion>();
    Completion* target = either.get();
    QObject::connect(completion.get(), &Completion::done, target, [target] { target->finish(); });
    auto* limit = new QTimer(target);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, target, [target] { target->finish(); });
    limit->start(timeout);
    co_await awaitCompletion(either);
    co_return completion->finished;
}

} // namespace detail

QCoro::Task<bool> withTimeout(QCoro::Task<void> task, std::chrono::milliseconds timeout)
{
    SharedTask<void> shared(std::move(task));
    auto completion = std::make_shared<detail::Completion>();
    fireAndForget(
        [](SharedTask<void> s, std::shared_ptr<detail::Completion> c) -> QCoro::Task<void> {
            try {
                co_await s.get();
            } catch (...) {
            }
            c->finish();
        }(shared, completion),
        "time-limited task");
    const bool done = completion->finished || co_await detail::awaitCompletionFor(completion, timeout);
    if (!done)
        co_return false;
    co_await shared.get();
    co_return true;
}

} // namespace qv
