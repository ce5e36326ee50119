#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace qv {

// One field of the sign-in and registration forms: its label above, the line edit, and the
// validation message under it (hidden while there is none).
class AuthFormField : public QWidget {
    Q_OBJECT
public:
    explicit AuthFormField(const QString& label, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QLabel* caption() const { return m_caption; }
    QLabel* errorLabel() const { return m_error; }

    QString text() const;
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const;

private:
    QLabel* m_caption;
    QLineEdit* m_edit;
    QLabel* m_error;
};

// The style sheet that gives a label the theme's colour `rgb`.
QString textColourSheet(QRgb rgb);

// True when `text` looks like an e-mail address: something, "@", something, ".", something, with
// no white space and no second "@".
bool isEmailAddress(const QString& text);

} // namespace qv
