#pragma once

#include "core/errors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace qv {

// Runs a task to its end without anyone awaiting it. A failure is logged (debug console only);
// no exception ever reaches Qt's event loop.
void fireAndForget(QCoro::Task<void> task, const char* what = "background work");

// Resumes on the next turn of the event loop.
QCoro::Task<void> yieldOnce();

// Waits for `duration` on the event loop.
QCoro::Task<void> sleepFor(std::chrono::milliseconds duration);

namespace detail {
// Emits `done` once; awaiting coroutines listen to it.
class Completion : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    // Waiters resume on the next turn of the event loop, never inside the finishing code.
    void finish()
    {
        if (finished)
            return;
        finished = true;
        QMetaObject::invokeMethod(this, [this] { Q_EMIT done(); }, Qt::QueuedConnection);
    }
Q_SIGNALS:
    void done();
};

QCoro::Task<void> awaitCompletion(std::shared_ptr<Completion> completion);
// Waits for completion or the time-out; true when completed.
QCoro::Task<bool> awaitCompletionFor(std::shared_ptr<Completion> completion, std::chrono::milliseconds timeout);
} // namespace detail

// A running task whose result several callers can await, each getting the same value or failure.
// Copies share the run.
template <class T> class SharedTask {
public:
    SharedTask() = default;
    explicit SharedTask(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
    {
        m_state->completion = std::make_shared<detail::Completion>();
        fireAndForget(drive(m_state, std::move(task)), "shared task");
    }

    bool isValid() const { return bool(m_state); }
    bool isFinished() const { return m_state && m_state->completion->finished; }

    QCoro::Task<T> get() const { return awaitState(m_state); }

private:
    struct State {
        std::shared_ptr<detail::Completion> completion;
        std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
        std::exception_ptr error;
    };

    static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                state->value = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->completion->finish();
    }

    static QCoro::Task<T> awaitState(std::shared_ptr<State> state)
    {
        if (!state)
            throw StateError(QStringLiteral("no task"));
        if (!state->completion->finished)
            co_await detail::awaitCompletion(state->completion);
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy: QCoro moves from the operand of co_return, and every waiter needs the value.
            T value = *state->value;
            co_return value;
        }
    }

    std::shared_ptr<State> m_state;
};

// Awaits `task` for at most `timeout`. Nothing when the time ran out; the task then goes on
// alone, and its result or failure is dropped. A failure within the time is rethrown.
template <class T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    SharedTask<T> shared(std::move(task));
    auto completion = std::make_shared<detail::Completion>();
    fireAndForget(
        [](SharedTask<T> s, std::shared_ptr<detail::Completion> c) -> QCoro::Task<void> {
            try {
                co_await s.get();
            } catch (...) {
            }
            c->finish();
        }(shared, completion),
        "time-limited task");
    const bool done = completion->finished || co_await detail::awaitCompletionFor(completion, timeout);
    if (!done)
        co_return std::nullopt;
    co_return co_await shared.get();
}

// The void form: true when the task finished within the time.
QCoro::Task<bool> withTimeout(QCoro::Task<void> task, std::chrono::milliseconds timeout);

} // namespace qv
