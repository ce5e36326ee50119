#include "features/auth/screens/registration_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/platform/open_in_browser.h"
#include "core/platform/platform.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_text.h"
#include "core/ui/snack_bar.h"
#include "features/auth/screens/auth_form_field.h"
#include "core/theme/app_icons.h"
#include "features/auth/screens/auth_page_frame.h"
#include "features/auth/screens/auth_submit_button.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString registerPath = QStringLiteral("/users/register_chinese");
const QString resendPath = QStringLiteral("/users/resendConfirmation-chinese");
const QString failedRequestText = QStringLiteral("无法完成注册请求，请检查网络。如已收到确认邮件，请勿重复注册。");
const QString refusedText = QStringLiteral("注册失败，请稍后重试。");
const QString browserFailedText = QStringLiteral("无法打开网页，请稍后重试。");
constexpr int maxLength = 50;

struct FieldInfo {
    const char* key;
    const char* label;
    bool required;
    bool emailKeyboard;
};

// In the order of RegistrationScreen::Field.
constexpr FieldInfo fieldTable[RegistrationScreen::fieldCount] = {
    {"nickName", "昵称（对其他用户可见）", true, false},
    {"lastName", "姓（不可见）", true, false},
    {"firstName", "名（不可见）", true, false},
    {"email", "邮箱地址", true, true},
    {"password", "密码", true, false},
    {"referral", "推荐人邮箱地址（选填）", false, true},
};

QString labelOf(RegistrationScreen::Field field)
{
    return QString::fromUtf8(fieldTable[field].label);
}

// A member of the reply as text: a string as it is, another value as its JSON; nothing when absent or null.
std::optional<QString> textMember(const Json& object, std::string_view key)
{
    const Json* value = jsonMember(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string())
        return jsonString(*value);
    return QString::fromUtf8(dumpJson(*value));
}

QString withoutTags(QString text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.remove(tag);
}

} // namespace

QString RegistrationScreen::fieldKey(Field field)
{
    return QString::fromLatin1(fieldTable[field].key);
}

RegistrationScreen::RegistrationScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("registrationScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new AuthPageFrame(30, this);
    outer->addWidget(frame);
    QVBoxLayout* column = frame->column();
    QWidget* host = column->parentWidget();

    frame->addBrandHeader();
    column->addSpacing(AppTheme::em(this, 0.8));

    m_title = new QLabel(host);
    m_title->setObjectName(QStringLiteral("registrationTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    setTextStyle(m_title, TextStyle::headline);
    column->addWidget(m_title);

    // Everything that goes away once the service has accepted the registration.
    m_form = new QWidget(host);
    m_form->setObjectName(QStringLiteral("registrationForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(AppTheme::em(this, 0.6));

    for (int i = 0; i < fieldCount; ++i) {
        const auto field = Field(i);
        auto* formField = new AuthFormField(labelOf(field), m_form);
        QLineEdit* edit = formField->edit();
        edit->setObjectName(fieldKey(field) + QStringLiteral("Field"));
        if (fieldTable[i].emailKeyboard)
            edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        if (field == password) {
            edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                      | Qt::ImhNoAutoUppercase);
        } else {
            // Not on the password, which is sent exactly as typed and cannot be seen.
            QuillavernInputFormatter::install(edit);
        }
        m_fields[size_t(i)] = formField;
    }
    m_visibility = m_fields[password]->edit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_visibility->setObjectName(QStringLiteral("passwordVisibility"));

    form->addWidget(m_fields[nickName]);
    auto* names = new QHBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(AppTheme::em(this, 0.8));
    names->addWidget(m_fields[lastName], 1, Qt::AlignTop);
    names->addWidget(m_fields[firstName], 1, Qt::AlignTop);
    form->addLayout(names);
    form->addWidget(m_fields[email]);
    form->addWidget(m_fields[password]);
    form->addWidget(m_fields[referral]);

    auto* referralNote = new QLabel(QStringLiteral("推荐人可获得您未来所有充值时长的10%作为奖励。"), m_form);
    referralNote->setWordWrap(true);
    setTextStyle(referralNote, TextStyle::caption);
    form->addWidget(referralNote);

    auto* policyNote = new QLabel(QStringLiteral("提交即表示您已阅读并同意以下政策："), m_form);
    policyNote->setAlignment(Qt::AlignCenter);
    policyNote->setWordWrap(true);
    setTextStyle(policyNote, TextStyle::caption);
    form->addWidget(policyNote);

    // Links in the palette's link colour, underlined; each one's target is the name of its page.
    auto* policies = new QLabel(m_form);
    policies->setObjectName(QStringLiteral("policyLinks"));
    policies->setTextFormat(Qt::RichText);
    policies->setText(QStringLiteral("<a href=\"terms\">服务条款</a>&nbsp;| <a href=\"privacy\">隐私政策</a>&nbsp;| "
                                     "<a href=\"cookies\">Cookie政策</a>"));
    policies->setAlignment(Qt::AlignCenter);
    policies->setWordWrap(true);
    policies->setOpenExternalLinks(false);
    policies->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setTextStyle(policies, TextStyle::caption);
    form->addWidget(policies);
    column->addWidget(m_form);

    m_message = new QLabel(host);
    m_message->setObjectName(QStringLiteral("registrationMessage"));
    // The service's text is shown as text, never as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();
    column->addWidget(m_message);

    m_submit = new AuthSubmitButton(QStringLiteral("创建账号"), host);
    m_submit->setObjectName(QStringLiteral("createAccountButton"));
    m_submit->setAutoDefault(false);
    column->addWidget(m_submit);

    m_resend = new QPushButton(QStringLiteral("重新发送确认邮件"), host);
    m_resend->setObjectName(QStringLiteral("resendButton"));
    m_resend->setAutoDefault(false);
    setButtonStyle(m_resend, ButtonStyle::text);
    column->addWidget(m_resend, 0, Qt::AlignHCenter);

    m_back = new QPushButton(QStringLiteral("返回登录"), host);
    m_back->setObjectName(QStringLiteral("backToLoginButton"));
    m_back->setAutoDefault(false);
    setButtonStyle(m_back, ButtonStyle::text);
    column->addWidget(m_back, 0, Qt::AlignHCenter);

    connect(m_submit, &QPushButton::clicked, this, [this] { fireAndForget(submit(), "registration"); });
    connect(m_resend, &QPushButton::clicked, this, [this] { open(resendPath); });
    connect(m_back, &QPushButton::clicked, this, &RegistrationScreen::leave);
    connect(policies, &QLabel::linkActivated, this, [this](const QString& page) {
        open(QStringLiteral("/legal/") + page + QStringLiteral("?language=Chinese"));
    });
    connect(m_visibility, &QAction::triggered, this, [this] { setObscure(!m_obscure); });

    setObscure(true);
    showState();
}

std::optional<QString> RegistrationScreen::validate(Field field) const
{
    const FieldInfo& info = fieldTable[field];
    const QString raw = m_fields[field]->text();
    // Lengths count UTF-16 code units, the password's as typed.
    const QString value = field == password ? raw : raw.trimmed();
    if (value.isEmpty()) {
        if (!info.required)
            return std::nullopt;
        return QStringLiteral("请输入") + labelOf(field);
    }
    if (info.required && value.size() > maxLength)
        return QStringLiteral("请删减至50字以内。");
    if ((field == email || field == referral) && !isEmailAddress(value))
        return QStringLiteral("请填写一个正确的邮箱地址");
    if (field == referral && value.compare(m_fields[email]->text().trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("您不可以添加您自己为推荐人。");
    return std::nullopt;
}

bool RegistrationScreen::validateAll()
{
    bool valid = true;
    for (int i = 0; i < fieldCount; ++i) {
        const std::optional<QString> problem = validate(Field(i));
        m_fields[size_t(i)]->setError(problem);
        valid = valid && !problem;
    }
    return valid;
}

QString RegistrationScreen::submittedValue(Field field) const
{
    const QString raw = m_fields[field]->text();
    if (field == password)
        return raw;
    if (field == email || field == referral)
        return raw.trimmed().toLower();
    return raw.trimmed();
}

QCoro::Task<void> RegistrationScreen::submit()
{
    if (m_busy || !validateAll())
        co_return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();

    QList<std::pair<QString, QString>> parameters;
    for (int i = 0; i < fieldCount; ++i)
        parameters.append({fieldKey(Field(i)), submittedValue(Field(i))});
    parameters.append({QStringLiteral("source"), QStringLiteral("mobile")});
    const QString submittedEmail = submittedValue(email);

    m_busy = true;
    m_outcome.reset();
    m_exists = false;
    showState();

    const PageGuard guard(this);
    RequestOptions options;
    options.publicRequest = true;
    bool failed = false;
    try {
        const HttpResponse reply = co_await ApiClient::dio().postForm(registerPath, parameters, options);
        if (!guard)
            co_return;
        const Json* body = reply.jsonObject();
        if (!body)
            throw FormatError(QStringLiteral("registration reply is not a JSON object"));
        const std::optional<QString> status = jsonOptionalString(*body, "status");
        m_success = status == QStringLiteral("success");
        m_exists = status == QStringLiteral("exists");
        if (m_success) {
            const std::optional<QString> replied = jsonOptionalString(*body, "email");
            const QString address = replied && !replied->isEmpty() ? *replied : submittedEmail;
            m_outcome = QStringLiteral("感谢您的注册！我们刚刚给您的邮箱“") + address
                + QStringLiteral("”发送了一封邮件，请登录您的邮箱，并按照邮件中的指示完成注册。");
            m_fields[password]->edit()->clear();
        } else {
            const std::optional<QString> msg = textMember(*body, "msg");
            const QString text = msg ? withoutTags(*msg).trimmed() : QString();
            // A message that is nothing but markup says nothing.
            m_outcome = text.isEmpty() ? refusedText : text;
        }
    } catch (...) {
        failed = true;
        qDebug().noquote() << "qv: registration failed:" << describeError(std::current_exception());
    }
    if (!guard)
        co_return;
    if (failed)
        m_outcome = failedRequestText;
    m_busy = false;
    showState();
}

void RegistrationScreen::open(const QString& path)
{
    openInBrowser(ApiClient::dio().resolve(path), this, [this] {
        if (isVisible())
            showSnackBar(this, browserFailedText);
    });
}

void RegistrationScreen::leave()
{
    if (Router* router = Router::of(this); router && router->pop(this))
        return;
    if (isWindow())
        QWidget::close();
}

void RegistrationScreen::setObscure(bool obscure)
{
    m_obscure = obscure;
    m_fields[password]->edit()->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    const QColor colour(AppColors::onSurfaceVariant);
    m_visibility->setIcon(AppIcons::icon(obscure ? AppIcon::visibilityOff : AppIcon::visibility, colour));
    setPlainToolTip(m_visibility, obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    m_visibility->setText(m_visibility->toolTip());
}

void RegistrationScreen::showState()
{
    m_title->setText(m_success ? QStringLiteral("注册确认") : QStringLiteral("创建账号"));
    m_form->setVisible(!m_success);
    for (AuthFormField* field : m_fields)
        field->edit()->setEnabled(!m_busy);
    m_visibility->setEnabled(!m_busy);

    m_message->setText(m_outcome.value_or(QString()));
    m_message->setStyleSheet(textColourSheet(m_success ? AppColors::primary : AppColors::error));
    m_message->setVisible(m_outcome.has_value());

    m_submit->setVisible(!m_success);
    m_submit->setBusy(m_busy);
    m_resend->setVisible(m_success || m_exists);
    m_back->setEnabled(!m_busy);
}

} // namespace qv
