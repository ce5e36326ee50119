#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

// Opens `dialog` over `page` (through the page's router when it has one, so that a change of
// session closes it) and completes with its result once it has finished; a dialog that goes away
// without an answer, or a page that is already gone, gives Rejected. Dialogs are never exec()ed.
QCoro::Task<int> awaitDialog(QPointer<QWidget> page, std::unique_ptr<QDialog> dialog);

} // namespace qv
