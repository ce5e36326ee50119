/*
 * Prompts for a time of day: accepting the dialog runs done(), which emits the editor's time
 * before the base class finishes, and any other result emits nothing.
 */
#include "features/profile/screens/start_time_dialog.h"

#include <QTimeEdit>
#include <QVBoxLayout>

namespace qv {

StartTimeDialog::StartTimeDialog(const QString& title, const QTime& time, QWidget* parent)
    : ProfileDialog(title, parent)
    , m_editor(new QTimeEdit(time, this))
{
    m_editor->setObjectName(QStringLiteral("startTimeEditor"));
    m_editor->setDisplayFormat(QStringLiteral("HH:mm"));
    // Stepping past the end of a section starts it again, so hour 23 is followed by 00.
    m_editor->setWrapping(true);
    content()->addWidget(m_editor);
    addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    addButton(QStringLiteral("确定"), QStringLiteral("confirmButton"), true);
}

void StartTimeDialog::done(int result)
{
    if (result == QDialog::Accepted)
        Q_EMIT chosen(m_editor->time());
    ProfileDialog::done(result);
}

} // namespace qv
