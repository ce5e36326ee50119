/*
 * Runs the request of a task screen between two checks that the screen still exists, then either
 * shows the failure text or calls `onDone`.
 */
#include "features/study/page_tasks/screens/task_done_report.h"

#include "core/routing/page_guard.h"
#include "core/session.h"

namespace qv {

QCoro::Task<void> reportTaskDone(QWidget* screen, QString sessionToken, bool& saving, QString& error,
                                 std::function<void()> refresh, TaskDoneRequest request, std::function<void()> onDone)
{
    const PageGuard guard(screen);
    if (!guard)
        co_return;
    saving = true;
    error.clear();
    refresh();
    QCoro::Task<std::optional<QString>> pending = request();
    const std::optional<QString> failure = co_await std::move(pending);
    // The guard comes first because `saving` and `error` are references to the caller's data,
    // which in ReadLectureScreen are members that go with the screen.
    if (!guard || sessionToken.isEmpty() || activeAuthToken() != sessionToken)
        co_return;
    if (failure) {
        saving = false;
        error = *failure;
        refresh();
        co_return;
    }
    if (onDone)
        onDone();
}

} // namespace qv
