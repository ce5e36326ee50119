#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

// Opens `dialog` over the page that holds `page` with open(): through the page's router when it
// has one (so that a change of session closes it), else over its window. The dialog deletes
// itself when it finishes. Dialogs are never exec()ed.
QDialog* openDialogOver(QWidget* page, std::unique_ptr<QDialog> dialog);

// Completes with the result of `dialog` (already open) once it has finished; a dialog that goes
// away without an answer gives Rejected.
QCoro::Task<int> dialogFinished(QPointer<QDialog> dialog);

// Both: opens `dialog` over `page` and completes with its result; a page that is already gone
// gives Rejected.
QCoro::Task<int> awaitDialog(QPointer<QWidget> page, std::unique_ptr<QDialog> dialog);

} // namespace qv
