#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace qv {

// The request that reports a study task as done: completes with nothing when the service took it,
// else with the text to show.
using TaskDoneRequest = std::function<QCoro::Task<std::optional<QString>>()>;

// Reports the task of the task screen `screen` as done, once the screen has made its own entry
// checks: `saving` on, `error` cleared and `refresh` called, then `request`. A failure turns
// `saving` off and shows its text in `error`; a success calls `onDone` and leaves `saving` on until
// the study page replaces the screen, so the task finishes once. Nothing is touched after the
// request once the screen is gone or the session is no longer the one of `sessionToken`.
QCoro::Task<void> reportTaskDone(QWidget* screen, QString sessionToken, bool& saving, QString& error,
                                 std::function<void()> refresh, TaskDoneRequest request, std::function<void()> onDone);

} // namespace qv
