/*
 * Prompts for one line of text: accepting the dialog runs done(), which emits the trimmed text
 * before the base class finishes, while any other result emits nothing.
 */
#include "features/profile/screens/settings_text_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

SettingsTextDialog::SettingsTextDialog(const QString& label, const QString& value, bool numeric, QWidget* parent)
    : ProfileDialog(label, parent)
    , m_field(new QLineEdit(value, this))
{
    m_field->setObjectName(QStringLiteral("settingsTextField"));
    // A hint for input methods, not a validator: `saved` can still carry text that isn't a number.
    m_field->setInputMethodHints(numeric ? Qt::ImhDigitsOnly : Qt::ImhNone);
    content()->addWidget(m_field);
    addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    addButton(QStringLiteral("保存"), QStringLiteral("saveButton"), true);
    connect(m_field, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void SettingsTextDialog::done(int result)
{
    if (result == QDialog::Accepted)
        Q_EMIT saved(m_field->text().trimmed());
    ProfileDialog::done(result);
}

} // namespace qv
