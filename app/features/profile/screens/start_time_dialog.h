#pragma once

#include "shared/dialogs/profile_dialog.h"

#include <QTime>

class QTimeEdit;

namespace qv {

// Picks the daily start time: hours and minutes, "取消" and "确定" (which gives the time through `chosen`).
class StartTimeDialog : public ProfileDialog {
    Q_OBJECT
public:
    StartTimeDialog(const QString& title, const QTime& time, QWidget* parent = nullptr);

    QTimeEdit* editor() const { return m_editor; }
    void done(int result) override;

Q_SIGNALS:
    void chosen(const QTime& time);

private:
    QTimeEdit* m_editor;
};

} // namespace qv
