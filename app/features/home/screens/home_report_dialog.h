#pragma once

#include "shared/dialogs/teacher_report_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace qv {

// The home page's message to the teachers: a question needs a known free quota and, when none is
// left, the learner's consent to a paid question.
class HomeReportDialog : public TeacherReportDialog {
    Q_OBJECT
public:
    explicit HomeReportDialog(bool dark, QWidget* parent = nullptr);
};

// Opens the dialog over `page` (light or dark by the app's theme) and completes when it is closed.
QCoro::Task<void> showHomeReportDialog(QPointer<QWidget> page);

} // namespace qv
