#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QShowEvent;

namespace qv {

class AuthFormField;
class AuthSubmitButton;
class ProviderContainer;

// The page of "/login": e-mail and password, the remembered sign-in options and the way to
// registration. It starts a sign-in through the session notifier and shows the session's progress
// and message; the router leaves the page when the session is signed in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadRemembered();
    void login();
    void rememberChanged(bool value);
    void autoChanged(bool value);
    QCoro::Task<void> forgetRemembered(bool previousAuto, quint64 change);
    void openRegistration();
    void setObscure(bool obscure);
    bool loading() const;
    // Brings every control in line with the session state and the page's own choices.
    void showState();

    ProviderContainer& m_container;
    AuthFormField* m_email;
    AuthFormField* m_password;
    QAction* m_visibility;
    // Only where the remembered sign-in is supported.
    QCheckBox* m_rememberBox = nullptr;
    QCheckBox* m_autoBox = nullptr;
    QLabel* m_message;
    AuthSubmitButton* m_signIn;
    QPushButton* m_register;

    bool m_obscure = true;
    bool m_remember = false;
    bool m_auto = false;
    bool m_rememberedRead = false;
    // Counts the changes of "记住密码", so that a late failure to forget applies only to the last one.
    quint64 m_rememberChanges = 0;
};

} // namespace qv
