#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

// Recommends two German teachers who give lessons on an outside teacher marketplace: fixed
// content that sends nothing to the service; a teacher's name opens the profile in the browser.
class GermanTeacherDialog : public QDialog {
    Q_OBJECT
public:
    explicit GermanTeacherDialog(QWidget* parent = nullptr);

    // Opens `address` in the system browser; says so in a snack bar when nothing was opened.
    void openProfile(const QUrl& address);
};

// Shows the dialog over `page` and completes when it is closed.
QCoro::Task<void> showGermanTeacherDialog(QPointer<QWidget> page);

} // namespace qv
