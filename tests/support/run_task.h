#pragma once

#include "core/errors.h"
#include "core/network/request_error.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace qv::test {

// How a task ended: its value, or the failure it threw; `finished` false when it ran out of time.
template <class T> struct TaskOutcome {
    bool finished = false;
    std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
    std::exception_ptr error;

    // The failure as `E`, if it is one.
    template <class E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

namespace detail {
template <class T> struct TaskRun {
    TaskOutcome<T> outcome;
    QPointer<QEventLoop> loop;
};

template <class T> QCoro::Task<void> driveTask(QCoro::Task<T> task, std::shared_ptr<TaskRun<T>> run)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            run->outcome.value = co_await std::move(task);
    } catch (...) {
        run->outcome.error = std::current_exception();
    }
    run->outcome.finished = true;
    if (run->loop)
        run->loop->quit();
}
} // namespace detail

// Runs an event loop until `task` ends (or `timeout` passes) and returns how it ended.
// Unlike QCoro::waitFor it neither hangs on a failure nor hides it; unlike QTest::qWaitFor it
// does not sleep between events (which would slow transfers down).
template <class T>
TaskOutcome<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto run = std::make_shared<detail::TaskRun<T>>();
    QEventLoop loop;
    run->loop = &loop;
    [[maybe_unused]] auto driver = detail::driveTask<T>(std::move(task), run);
    if (!run->outcome.finished) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout);
        loop.exec();
    }
    run->loop = nullptr;
    return run->outcome;
}

// Runs `task` to its end and gives its value, rethrowing its failure; a task that does not end
// within `timeout` throws std::runtime_error.
template <class T> T resultOf(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    TaskOutcome<T> outcome = runTask(std::move(task), timeout);
    if (!outcome.finished)
        throw std::runtime_error("task did not finish in time");
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The text of the failure of `task`: a state error's text, or "request:<kind>"; empty on success.
template <class T> QString failureOf(QCoro::Task<T> task)
{
    const auto outcome = runTask(std::move(task));
    if (!outcome.finished)
        return QStringLiteral("unfinished");
    if (const auto e = outcome.template errorAs<StateError>())
        return e->text();
    if (const auto e = outcome.template errorAs<RequestError>())
        return QStringLiteral("request:") + toString(e->kind());
    return outcome.error ? QStringLiteral("other failure") : QString();
}

} // namespace qv::test
