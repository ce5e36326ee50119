/*
 * Builds the common frame of a modal dialog: a plain-text heading, an empty content column for the
 * caller to fill, and a button row. The constructor creates both layouts, and addButton() then
 * appends to the row. Margins, spacing and minimum width are given in em.
 */
#include "shared/dialogs/profile_dialog.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

ProfileDialog::ProfileDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const int margin = AppTheme::em(this, 1.5);
    layout->setContentsMargins(margin, margin, margin, AppTheme::em(this, 1.0));
    layout->setSpacing(AppTheme::em(this, 1.0));
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    setTextStyle(heading, TextStyle::title);
    layout->addWidget(heading);
    m_content = new QVBoxLayout;
    m_content->setSpacing(AppTheme::em(this, 0.8));
    layout->addLayout(m_content, 1);
    m_buttons = new QHBoxLayout;
    // The stretch comes first, so buttons added later gather at the right end in the order of the
    // calls.
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
    setMinimumWidth(AppTheme::em(this, 22));
}

QPushButton* ProfileDialog::addButton(const QString& text, const QString& objectName, bool accepts)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    setButtonStyle(button, ButtonStyle::text);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // and close the dialog.
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
    return button;
}

} // namespace qv
