#pragma once

class QDialog;

namespace qv {

// The study screens' light or dark colours (StudyPalette) on one of their dialogs: background,
// text, fields and text buttons. Set once, when the dialog is built.
void applyDialogLook(QDialog* dialog, bool dark);

// A press on the dialog's background (outside its fields and buttons) takes the keyboard focus
// away from the field that has it.
void clearFocusOnBackgroundPress(QDialog* dialog);

} // namespace qv
