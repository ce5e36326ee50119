/*
 * Runs a repeated check on a timer, where each tick may start one coroutine that awaits the query
 * and then decides whether its answer still counts. A run number ties each query to the start that
 * preceded it, so late answers can't touch a newer run.
 */
#include "features/study/page_tasks/controllers/page_poll.h"

#include "core/async.h"


namespace qv {

PagePoll::PagePoll(std::chrono::milliseconds interval, std::function<bool()> mayAct, Query query, QObject* parent)
    : QObject(parent)
    , m_mayAct(std::move(mayAct))
    , m_query(std::move(query))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &PagePoll::tick);
}

void PagePoll::start()
{
    // A query still waiting holds the old number, so m_checking can be reset here without its
    // answer interfering.
    ++m_run;
    m_done = false;
    m_checking = false;
    m_timer.start();
}

QCoro::Task<void> PagePoll::started(QPointer<PagePoll> poll)
{
    if (poll)
        poll->start();
    co_return;
}

void PagePoll::stop()
{
    m_timer.stop();
}

void PagePoll::tick()
{
    if (m_checking || !m_mayAct || !m_mayAct())
        return;
    fireAndForget(check(), "page poll");
}

QCoro::Task<void> PagePoll::check()
{
    const QPointer<PagePoll> self(this);
    const unsigned run = m_run;
    m_checking = true;
    bool finished = false;
    try {
        QCoro::Task<bool> query = m_query();
        finished = co_await std::move(query);
    } catch (...) {
        finished = false;
    }
    // The poll may be destroyed or restarted during the query. An outdated check must leave
    // m_checking alone, as it now belongs to the new run.
    if (!self || run != m_run)
        co_return;
    m_checking = false;
    // The answer counts only while the page may still be acted on, and only while ticking.
    if (!finished || m_done || !isRunning() || !m_mayAct())
        co_return;
    m_done = true;
    // Stopped before the signal, so a slot that calls start leaves the new run ticking.
    stop();
    Q_EMIT done();
}

} // namespace qv
