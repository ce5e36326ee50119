/*
 * The sign-in form with its options to remember the password and sign in automatically. m_remember
 * and m_auto hold the choices, and showState copies them and the session state into the widgets,
 * so handlers change the fields first and then call it. A sign-in runs from login() to the
 * notifier and returns as a state change through the listener. The stored record fills the form
 * when the page is first shown, and unticking a box clears it or turns its automatic sign-in off.
 */
#include "features/auth/screens/login_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/storage/remembered_login.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_text.h"
#include "core/ui/snack_bar.h"
#include "features/auth/providers/auth_provider.h"
#include "features/auth/screens/auth_form_field.h"
#include "core/theme/app_icons.h"
#include "features/auth/screens/auth_page_frame.h"
#include "features/auth/screens/auth_submit_button.h"
#include "features/auth/screens/registration_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString forgetFailedText = QStringLiteral("无法删除已保存的密码，请重试。");

std::optional<QString> emailError(const QString& text)
{
    const QString email = text.trimmed();
    if (email.isEmpty())
        return QStringLiteral("请输入邮箱地址");
    if (!isEmailAddress(email))
        return QStringLiteral("请输入有效的邮箱地址");
    return std::nullopt;
}

std::optional<QString> passwordError(const QString& text)
{
    // Not trimmed: a password of blanks is a password.
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    return std::nullopt;
}

} // namespace

LoginScreen::LoginScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new AuthPageFrame(26, this);
    outer->addWidget(frame);
    QVBoxLayout* column = frame->column();
    // The widget inside the scroll area that carries the column; as the parent of the fields it
    // makes them scroll with the page.
    QWidget* host = column->parentWidget();

    frame->addBrandHeader();
    column->addSpacing(AppTheme::em(this, 1.2));

    auto* heading = new QLabel(QStringLiteral("欢迎回来"), host);
    heading->setAlignment(Qt::AlignCenter);
    setTextStyle(heading, TextStyle::headline);
    column->addWidget(heading);
    auto* subheading = new QLabel(QStringLiteral("登录账号，开启今天的学习"), host);
    subheading->setAlignment(Qt::AlignCenter);
    subheading->setWordWrap(true);
    setTextStyle(subheading, TextStyle::caption);
    column->addWidget(subheading);
    column->addSpacing(AppTheme::em(this, 0.8));

    const QColor iconColour(AppColors::onSurfaceVariant);

    m_email = new AuthFormField(QStringLiteral("邮箱地址"), host);
    QLineEdit* email = m_email->edit();
    email->setObjectName(QStringLiteral("emailField"));
    email->setPlaceholderText(QStringLiteral("请输入邮箱地址"));
    email->addAction(AppIcons::icon(AppIcon::email, iconColour), QLineEdit::LeadingPosition);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    QuillavernInputFormatter::install(email);
    column->addWidget(m_email);

    m_password = new AuthFormField(QStringLiteral("密码"), host);
    QLineEdit* password = m_password->edit();
    password->setObjectName(QStringLiteral("passwordField"));
    password->setPlaceholderText(QStringLiteral("请输入密码"));
    password->addAction(AppIcons::icon(AppIcon::lock, iconColour), QLineEdit::LeadingPosition);
    // No letter formatter here: the password goes out exactly as typed, and it cannot be seen.
    password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                  | Qt::ImhNoAutoUppercase);
    // The action starts without an icon or text; setObscure supplies both at the end of the
    // constructor.
    m_visibility = password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_visibility->setObjectName(QStringLiteral("passwordVisibility"));
    column->addWidget(m_password);

    // Without support the boxes are never created, and showState tests m_rememberBox before it
    // touches either of them.
    if (RememberedLogin::supported()) {
        auto* options = new QWidget(host);
        auto* row = new QHBoxLayout(options);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(AppTheme::em(this, 1.5));
        m_rememberBox = new QCheckBox(QStringLiteral("记住密码"), options);
        m_rememberBox->setObjectName(QStringLiteral("rememberBox"));
        m_autoBox = new QCheckBox(QStringLiteral("自动登录"), options);
        m_autoBox->setObjectName(QStringLiteral("autoBox"));
        row->addWidget(m_rememberBox);
        row->addWidget(m_autoBox);
        row->addStretch(1);
        column->addWidget(options);
        // Only the user's own clicks: the page sets the boxes itself when it reads the record.
        connect(m_rememberBox, &QCheckBox::clicked, this, &LoginScreen::rememberChanged);
        connect(m_autoBox, &QCheckBox::clicked, this, &LoginScreen::autoChanged);
    }

    m_message = new QLabel(host);
    m_message->setObjectName(QStringLiteral("loginMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(textColourSheet(AppColors::error));
    m_message->hide();
    column->addWidget(m_message);

    m_signIn = new AuthSubmitButton(QStringLiteral("登录"), host);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    // In a dialog an auto-default button would react to Enter by itself, while this form already
    // handles Enter through returnPressed.
    m_signIn->setAutoDefault(false);
    column->addWidget(m_signIn);

    m_register = new QPushButton(QStringLiteral("还没有账号？立即注册"), host);
    m_register->setObjectName(QStringLiteral("registerLink"));
    m_register->setAutoDefault(false);
    setButtonStyle(m_register, ButtonStyle::text);
    column->addWidget(m_register, 0, Qt::AlignHCenter);

    // Enter in the address moves on to the password, and Enter there submits. The Tab reason makes
    // the line edit select its content, so typing replaces a password that was filled in.
    connect(email, &QLineEdit::returnPressed, password, [password] { password->setFocus(Qt::TabFocusReason); });
    connect(password, &QLineEdit::returnPressed, this, &LoginScreen::login);
    connect(m_signIn, &QPushButton::clicked, this, &LoginScreen::login);
    connect(m_register, &QPushButton::clicked, this, &LoginScreen::openRegistration);
    connect(m_visibility, &QAction::triggered, this, [this] { setObscure(!m_obscure); });

    // Registered only now because showState writes to the fields, the message and both buttons,
    // which must exist by then.
    m_container.listen<AuthNotifier>(authProvider, this, [this](AuthNotifier&) { showState(); });
    setObscure(true);
    showState();
}

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Read once, when the page is first shown, so that its guard has a shown page to follow.
    if (m_rememberedRead)
        return;
    // Set before the read starts and whatever it brings: coming back to the page does not fill in
    // again what the user has emptied.
    m_rememberedRead = true;
    fireAndForget(loadRemembered(), "reading the remembered sign-in");
}

QCoro::Task<void> LoginScreen::loadRemembered()
{
    // Created before the wait, because the page may be destroyed during it; no member may be
    // touched afterwards until the guard has been tested.
    const PageGuard guard(this);
    const std::optional<RememberedLogin> record = co_await RememberedLogin::read();
    if (!guard || !record)
        co_return;
    // What the user has typed meanwhile wins over a record that arrives late.
    if (!m_email->text().isEmpty() || !m_password->text().isEmpty())
        co_return;
    m_email->edit()->setText(record->email());
    m_password->edit()->setText(record->password());
    // That a record exists means the password is remembered; whether to sign in automatically is a
    // value inside it.
    m_remember = true;
    m_auto = record->autoLogin();
    showState();
}

// Checks the form and hands it to the notifier. The button is disabled while loading, but the
// method tests the state itself, as it is also called from the password field.
void LoginScreen::login()
{
    if (loading())
        return;
    // Both fields are checked before either can end the method, so an empty form shows both
    // messages at once. Passing nothing to setError also removes the message of an earlier
    // attempt.
    const std::optional<QString> emailProblem = emailError(m_email->text());
    const std::optional<QString> passwordProblem = passwordError(m_password->text());
    m_email->setError(emailProblem);
    m_password->setError(passwordProblem);
    if (emailProblem || passwordProblem)
        return;
    // The state change will disable the fields, and Qt moves the focus on to another widget when a
    // focused one is disabled. Clearing it first avoids that; focus outside this page is left
    // alone.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The outcome comes back through the session state.
    fireAndForget(m_container.read(authProvider)->login(m_email->text().trimmed(), m_password->text(), m_auto,
                                                         m_remember),
                  "sign-in");
}

// Unticking also drops the automatic sign-in, which cannot work without a stored password. The
// earlier choice is handed to forgetRemembered, so that a failed deletion can bring both boxes
// back.
void LoginScreen::rememberChanged(bool value)
{
    if (value == m_remember)
        return;
    const bool previousAuto = m_auto;
    m_remember = value;
    // Numbers each change so that a late failure can tell whether it is still current. Unticking
    // raises the count from 4 to 5 and starts a deletion with 5; ticking again makes it 6, and if
    // that deletion then fails, 5 no longer matches and the new choice stands.
    ++m_rememberChanges;
    if (!value)
        m_auto = false;
    showState();
    // Turning it on stores nothing: only a successful sign-in writes the record.
    if (!value)
        fireAndForget(forgetRemembered(previousAuto, m_rememberChanges), "forgetting the remembered sign-in");
}

// Deletes the record and, on failure, puts the boxes back as they were before the click. The
// deletion goes on even if the page closes meanwhile; only the part that touches the page depends
// on the guard.
QCoro::Task<void> LoginScreen::forgetRemembered(bool previousAuto, quint64 change)
{
    const PageGuard guard(this);
    bool failed = false;
    try {
        co_await RememberedLogin::clear();
    } catch (...) {
        failed = true;
        // Logged inside the handler, because std::current_exception() is empty outside it. It uses
        // no member, so it may come before the guard is tested.
        qDebug().noquote() << "qv: deleting the remembered sign-in failed:" << describeError(std::current_exception());
    }
    // The guard must stand before the comparison: the short circuit keeps m_rememberChanges from
    // being read on a page that is gone.
    if (!failed || !guard || change != m_rememberChanges)
        co_return;
    // The password is still stored: the box says so, and the user can try again.
    m_remember = true;
    m_auto = previousAuto;
    showState();
    showSnackBar(this, forgetFailedText);
}

// Only turning it off is written to the stored record at once; turning it on travels with the next
// sign-in as an argument of the notifier's login().
void LoginScreen::autoChanged(bool value)
{
    if (value == m_auto)
        return;
    m_auto = value;
    showState();
    if (!value)
        fireAndForget(RememberedLogin::disableAuto(), "turning the automatic sign-in off");
}

void LoginScreen::openRegistration()
{
    Router* router = Router::of(this);
    if (!router) {
        qDebug() << "qv: the registration page needs a router";
        return;
    }
    // The router receives ownership of the new page.
    router->push(std::make_unique<RegistrationScreen>(), this);
}

// The icon shows the present state while the tooltip names what a click will do: with the password
// hidden, the crossed-out icon goes with "显示密码".
void LoginScreen::setObscure(bool obscure)
{
    m_obscure = obscure;
    m_password->edit()->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    const QColor colour(AppColors::onSurfaceVariant);
    m_visibility->setIcon(AppIcons::icon(obscure ? AppIcon::visibilityOff : AppIcon::visibility, colour));
    setPlainToolTip(m_visibility, obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    m_visibility->setText(m_visibility->toolTip());
}

bool LoginScreen::loading() const
{
    return m_container.read(authProvider)->state().status() == AuthStatus::loading;
}

// Brings the widgets in line with the session and the two choices; it is run by the listener and
// by the handlers of this page. It leaves the typed address and password alone, so they are still
// there after a failed sign-in.
void LoginScreen::showState()
{
    const AuthState& state = m_container.read(authProvider)->state();
    const bool busy = state.status() == AuthStatus::loading;

    m_email->edit()->setEnabled(!busy);
    m_password->edit()->setEnabled(!busy);
    m_visibility->setEnabled(!busy);
    if (m_rememberBox) {
        // setChecked does not emit clicked, so copying the choices here does not call
        // rememberChanged or autoChanged.
        m_rememberBox->setChecked(m_remember);
        m_rememberBox->setEnabled(!busy);
        m_autoBox->setChecked(m_auto);
        // The automatic sign-in can be chosen only while the password is remembered, which keeps
        // m_auto from being on without m_remember.
        m_autoBox->setEnabled(!busy && m_remember);
    }
    m_message->setText(state.message().value_or(QString()));
    m_message->setVisible(state.message().has_value());
    // setBusy also disables the button, so it needs no setEnabled of its own here.
    m_signIn->setBusy(busy);
    m_register->setEnabled(!busy);
}

} // namespace qv
