#pragma once

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace qv {

// Opens `dialog` window-modal over `page` with open(): through the page's router when it has one
// (so that a change of session closes it), else over the page's window; over a dialog, as that
// dialog's own. The dialog is deleted
// after it finishes. Returns it, for the caller to await `dialogResult`.
QDialog* openModalDialog(QWidget* page, std::unique_ptr<QDialog> dialog);

// Completes with the dialog's result once it has finished; a dialog destroyed first (or already
// gone) gives QDialog::Rejected.
QCoro::Task<int> dialogResult(QPointer<QDialog> dialog);

} // namespace qv
