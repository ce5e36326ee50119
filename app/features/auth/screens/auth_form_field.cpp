/*
 * Builds a labelled line edit with a message under it, and supplies two helpers for the forms. The
 * error label is the only store of the validation message: setError writes its text and
 * visibility, and error reads them back.
 */
#include "features/auth/screens/auth_form_field.h"

#include "core/theme/app_theme.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qv {

AuthFormField::AuthFormField(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_caption(new QLabel(label, this))
    , m_edit(new QLineEdit(this))
    , m_error(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(AppTheme::em(this, 0.3));
    setTextStyle(m_caption, TextStyle::label);
    // A mnemonic in the caption moves the focus to the edit.
    m_caption->setBuddy(m_edit);
    m_edit->setAccessibleName(label);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    setTextStyle(m_error, TextStyle::caption);
    // After the caption style, whose grey it replaces.
    m_error->setStyleSheet(textColourSheet(AppColors::error));
    m_error->hide();
    layout->addWidget(m_caption);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
}

QString AuthFormField::text() const
{
    return m_edit->text();
}

void AuthFormField::setError(const std::optional<QString>& error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

std::optional<QString> AuthFormField::error() const
{
    // isHidden tells the label's own flag, so a set error is still reported while the whole form
    // is off screen.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

QString textColourSheet(QRgb rgb)
{
    return QStringLiteral("color: %1;").arg(QColor(rgb).name());
}

bool isEmailAddress(const QString& text)
{
    // Any Unicode white space counts, not only ASCII.
    static const QRegularExpression pattern(QStringLiteral(R"(\A[^@\s]+@[^@\s]+\.[^@\s]+\z)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

} // namespace qv
