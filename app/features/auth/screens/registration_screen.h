#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

class QAction;
class QLabel;
class QPushButton;

namespace qv {

class AuthFormField;
class AuthSubmitButton;

// Creates an account of the service with a form-encoded registration and shows the service's
// answer. It does not sign in: the account is confirmed by e-mail first, and the user goes back
// to the sign-in page. Pushed as a plain page by the sign-in page.
class RegistrationScreen : public QWidget {
    Q_OBJECT
public:
    // The form's fields in their order; their keys are the form's parameter names.
    enum Field { nickName, lastName, firstName, email, password, referral, fieldCount };

    explicit RegistrationScreen(QWidget* parent = nullptr);

    static QString fieldKey(Field field);

private:
    QCoro::Task<void> submit();
    // The message that refuses the field's text, or nothing.
    std::optional<QString> validate(Field field) const;
    bool validateAll();
    QString submittedValue(Field field) const;
    // Opens a page of the service in the system browser.
    void open(const QString& path);
    // "返回登录": the page goes away.
    void leave();
    void setObscure(bool obscure);
    void showState();

    std::array<AuthFormField*, fieldCount> m_fields{};
    QAction* m_visibility;
    QLabel* m_title;
    QWidget* m_form;
    QLabel* m_message;
    AuthSubmitButton* m_submit;
    QPushButton* m_resend;
    QPushButton* m_back;

    bool m_busy = false;
    bool m_obscure = true;
    bool m_success = false;
    bool m_exists = false;
    std::optional<QString> m_outcome;
};

} // namespace qv
