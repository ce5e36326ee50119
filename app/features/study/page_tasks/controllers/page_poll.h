#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace qv {

// Asks the service at a fixed interval whether the work on a shown page is done, while the page
// may be acted on (its screen active and the page the top page of its navigator): a tick while the
// page is covered or its screen gone asks nothing, so the poll rests until the page is on top
// again. One query at a time; a tick that finds one running does nothing. A failed query counts as
// not done. When a query says done and the page may still be acted on, the poll stops and emits
// `done` once for that run; `start` begins a new run for the next page shown.
class PagePoll : public QObject {
    Q_OBJECT
public:
    using Query = std::function<QCoro::Task<bool>()>;

    PagePoll(std::chrono::milliseconds interval, std::function<bool()> mayAct, Query query, QObject* parent = nullptr);

    // Starts a new run: ticking again, not done; an answer still on its way from an earlier run is
    // dropped.
    void start();
    // Starts `poll` and completes at once: the step of a ticket page that runs while it is open.
    static QCoro::Task<void> started(QPointer<PagePoll> poll);
    void stop();

    bool isRunning() const { return m_timer.isActive(); }
    bool isChecking() const { return m_checking; }
    bool isDone() const { return m_done; }

Q_SIGNALS:
    void done();

private:
    void tick();
    QCoro::Task<void> check();

    QTimer m_timer;
    std::function<bool()> m_mayAct;
    Query m_query;
    bool m_checking = false;
    bool m_done = false;
    unsigned m_run = 0;
};

} // namespace qv
