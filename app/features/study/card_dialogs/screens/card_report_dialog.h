#pragma once

#include "shared/dialogs/teacher_report_dialog.h"

#include <QString>

namespace qv {

// "人工问答、报错或记笔记" of the flashcard screen: one plain-text message about the current card
// to the teachers (a question, a note shared once approved, or an error report), with the free
// questions left today shown for information only.
class CardReportDialog : public TeacherReportDialog {
    Q_OBJECT
public:
    CardReportDialog(QString cardId, bool dark, QWidget* parent = nullptr);
};

// Opens the dialog over the flashcard screen `screen`; returns it (already open).
QDialog* showCardReportDialog(QWidget* screen, QString cardId, bool dark);

} // namespace qv
