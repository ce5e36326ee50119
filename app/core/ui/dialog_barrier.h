#pragma once

class QDialog;

namespace qv {

// Marks `dialog` to close, rejected, on a press beside it. Call before it is opened.
void closeOnPressBeside(QDialog* dialog);

// Opens `dialog` as QDialog::open() does. A dialog marked by `closeOnPressBeside` is shown
// without Qt's window modality (which would swallow the press beside it) and gets a dimmed
// barrier over its parent's window instead: it takes every press there, and a press closes the
// dialog.
void openDialog(QDialog* dialog);

} // namespace qv
