#pragma once

#include <QColor>

class QDialog;

namespace qv {

// Every dialog's background and text, in the light or the dark look.
QColor dialogSurface(bool dark);
QColor dialogInk(bool dark);

// The study screens' light or dark colours (StudyPalette) on one of their dialogs: background,
// text, fields and text buttons. Set once, when the dialog is built.
void applyDialogLook(QDialog* dialog, bool dark);

// After a part of the dialog was hidden (a form replaced by its success line): the dialog takes
// the height its content needs now, instead of keeping the empty room.
void shrinkToContent(QDialog* dialog);

// A press on the dialog's background (outside its fields and buttons) takes the keyboard focus
// away from the field that has it.
void clearFocusOnBackgroundPress(QDialog* dialog);

} // namespace qv
