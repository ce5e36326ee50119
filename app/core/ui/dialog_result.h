#pragma once

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

// Opens `dialog` over the page that holds `page` with open(): through the page's router when it
// has one (so that a change of session closes it), else over its window. The dialog deletes
// itself when it finishes.
QDialog* openDialogOver(QWidget* page, std::unique_ptr<QDialog> dialog);

// Waits until `dialog` (already opened with open()) finishes and gives its result code; a dialog
// destroyed without finishing gives QDialog::Rejected. Never a nested event loop.
QCoro::Task<int> dialogFinished(QPointer<QDialog> dialog);

} // namespace qv
