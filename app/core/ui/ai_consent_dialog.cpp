/*
 * Asks for the user's consent before AI requests are made, and reports whether the caller may go
 * on. `ensure` looks up the stored answer first, opens the dialog only when there is no consent
 * yet, and stores an agreement before it returns true. It checks after the lookup and after the
 * dialog that the page is still there, since the page can go away during a wait.
 */
#include "core/ui/ai_consent_dialog.h"

#include "core/network/ai_consent.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

const QString kTitle = QStringLiteral("AI 服务使用授权");
const QString kBody = QStringLiteral(
    "AI 对话通过阿里云百炼（DashScope）的 DeepSeek 模型服务生成回答。您的输入及必要对话上下文将发送至阿里云百炼进行处理；"
    "记忆卡片 AI 解答还可能包含当前卡片的学习内容。请勿输入密码、证件号码、银行卡信息或其他敏感个人信息。"
    "您可以自主选择是否在 Quillavern 保存对话，保存的私人笔记对其他普通用户不可见。"
    "第三方的数据处理与保留不因您选择不保存对话而自动停止。拒绝授权不影响其他普通学习功能。"
    "您可撤回授权，撤回只影响后续 AI 请求，不会删除已传输的数据或已保存的内容。");

} // namespace

AiConsentDialog::AiConsentDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(kTitle);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = AppTheme::em(this, 1.5);
    layout->setContentsMargins(margin, margin, margin, AppTheme::em(this, 1.0));
    layout->setSpacing(AppTheme::em(this, 1.0));

    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("aiConsentTitle"));
    setTextStyle(title, TextStyle::title);
    layout->addWidget(title);

    // Made without a parent, as the scroll area takes ownership in `setWidget`.
    auto* body = new QLabel(kBody);
    body->setObjectName(QStringLiteral("aiConsentBody"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    setTextStyle(body, TextStyle::body);
    // Room for the scroll bar, so that the text never runs under it.
    body->setContentsMargins(0, 0, AppTheme::em(body, 1.2), 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    // Lets the label take the width of the viewport, so the text wraps to it and only scrolls
    // downwards.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the label fills its background, so the dialog's own colour shows
    // behind the text.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* refuse = new QPushButton(QStringLiteral("不同意"), this);
    refuse->setObjectName(QStringLiteral("aiConsentRefuse"));
    setButtonStyle(refuse, ButtonStyle::text);
    // With this off for both buttons, the dialog has no default button and Enter in it doesn't
    // answer by accident.
    refuse->setAutoDefault(false);
    auto* agree = new QPushButton(QStringLiteral("同意并继续"), this);
    agree->setObjectName(QStringLiteral("aiConsentAgree"));
    setButtonStyle(agree, ButtonStyle::text);
    agree->setAutoDefault(false);
    buttons->addWidget(refuse);
    buttons->addWidget(agree);
    layout->addLayout(buttons);

    connect(refuse, &QPushButton::clicked, this, &QDialog::reject);
    connect(agree, &QPushButton::clicked, this, &QDialog::accept);

    resize(AppTheme::em(this, 30), AppTheme::em(this, 22));
}

namespace {

// The pointer turns null when the page is destroyed, so it is tested before the call. A hidden
// page counts as gone too.
bool stillShown(const QPointer<QWidget>& page)
{
    return page && page->isVisible();
}

} // namespace

// The parameters are taken by value because the coroutine outlives the call: references could
// dangle after the first `co_await`. False covers a refusal as well as a page that went away. A
// refusal isn't stored here, so the next call asks again unless consent was given meanwhile.
QCoro::Task<bool> AiConsentDialog::ensure(QPointer<QWidget> page, QString token)
{
    const bool accepted = co_await AiConsent::status(token);
    if (!stillShown(page))
        co_return false;
    if (accepted)
        co_return true;
    // Opened through the page's router when it has one, so that a change of session closes it; a
    // dialog that goes without an answer counts as a refusal.
    auto dialog = std::make_unique<AiConsentDialog>();
    const bool agreed = co_await awaitDialog(page, std::move(dialog)) == QDialog::Accepted;
    // An agreement given on a page that has since gone is dropped and not stored.
    if (!agreed || !stillShown(page))
        co_return false;
    // Awaited, so that the caller goes on only after the storing has finished.
    co_await AiConsent::set(token, true);
    co_return true;
}

} // namespace qv
