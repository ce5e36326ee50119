#pragma once

#include "core/async.h"

#include <functional>
#include <memory>

namespace qv {

// Runs asynchronous steps strictly one after another, in the order they were requested.
// A step starts when the previous one has ended, whether it succeeded or failed; its caller gets
// that step's own result or failure, and a failure never stops later steps.
class SerialChain {
public:
    SerialChain();

    template <class T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> step)
    {
        auto previous = m_tail;
        auto done = std::make_shared<detail::Completion>();
        m_tail = done;
        return runAfter<T>(std::move(previous), std::move(done), std::move(step));
    }

    // Completes when every step requested so far has ended; never fails.
    QCoro::Task<void> idle() const;

private:
    template <class T>
    static QCoro::Task<T> runAfter(std::shared_ptr<detail::Completion> previous, std::shared_ptr<detail::Completion> done,
                                   std::function<QCoro::Task<T>()> step)
    {
        co_await detail::awaitCompletion(previous);
        struct Finish {
            std::shared_ptr<detail::Completion> done;
            ~Finish() { done->finish(); }
        } finish{done};
        if constexpr (std::is_void_v<T>)
            co_await step();
        else
            co_return co_await step();
    }

    std::shared_ptr<detail::Completion> m_tail;
};

} // namespace qv
