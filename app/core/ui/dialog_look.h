#pragma once

class QDialog;

namespace qv {

// The study screens' light or dark colours (StudyPalette) on one of their dialogs: background,
// text, fields and text buttons. Set once, when the dialog is built.
void applyDialogLook(QDialog* dialog, bool dark);

} // namespace qv
