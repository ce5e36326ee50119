#pragma once

#include "shared/dialogs/profile_dialog.h"

class QLineEdit;
class QPushButton;

namespace qv {

// "永久注销账号": what the deletion clears and what it keeps, the processing time, the current
// password and "取消" / "确认提交注销申请". The confirm button is enabled only while the field is
// not empty; it gives the password exactly as typed through `submitted`. When the dialog closes
// the field is emptied, so that the dialog keeps no copy of the password.
class AccountDeletionDialog : public ProfileDialog {
    Q_OBJECT
public:
    explicit AccountDeletionDialog(int processingDays, QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* confirmButton() const { return m_confirm; }
    void done(int result) override;

Q_SIGNALS:
    void submitted(const QString& password);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_password;
    QPushButton* m_confirm;
};

} // namespace qv
