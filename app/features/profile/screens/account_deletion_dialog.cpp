/*
 * Builds the dialog that explains an account deletion and takes the current password, then hands
 * that password to whoever listens to its signal. The field's text drives the confirm button, and
 * closing runs through done, which decides whether to submit and then empties the field. The
 * dialog sends no request itself; the receiver of the signal must act on the password during the
 * emit or keep its own copy.
 */
#include "features/profile/screens/account_deletion_dialog.h"

#include "core/theme/app_theme.h"
#include "core/ui/plain_scroll_area.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text format keeps QLabel from detecting and rendering markup in the text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextStyle(label, TextStyle::body);
    return label;
}

} // namespace

AccountDeletionDialog::AccountDeletionDialog(int processingDays, QWidget* parent)
    : ProfileDialog(QStringLiteral("永久注销账号"), parent)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 0.8));
    column->addWidget(paragraph(
        QStringLiteral("注销完成后，账号及课程访问权限、个人学习进度、符合条件的待复习任务、学习时长、个人播放列表、"
                       "进度统计、学习时间分布及水平测试记录将被清理。注销不可撤销。"),
        body));
    column->addWidget(paragraph(
        QStringLiteral("历史交易记录、已完成任务、共享教学及报告内容、其他历史记录和云端文件不在本次自动清理范围内。"), body));
    auto* days = paragraph(QStringLiteral("申请将在预计%1个自然日内处理，并通过注册邮箱通知您处理结果。您无需另外发送邮件申请。")
                               .arg(processingDays),
                           body);
    days->setObjectName(QStringLiteral("processingDaysText"));
    column->addWidget(days);

    auto* label = new QLabel(QStringLiteral("当前登录密码"), body);
    setTextStyle(label, TextStyle::label);
    column->addWidget(label);
    m_password = new QLineEdit(body);
    m_password->setObjectName(QStringLiteral("deletionPasswordField"));
    m_password->setPlaceholderText(QStringLiteral("当前登录密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(1024);
    // Exactly as typed: no suggestions, no corrections, nothing remembered by an input method.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                    | Qt::ImhNoAutoUppercase);
    label->setBuddy(m_password);
    column->addWidget(m_password);
    column->addStretch(1);

    content()->addWidget(plainScrollArea(this, body), 1);

    addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"), false);
    m_confirm = addButton(QStringLiteral("确认提交注销申请"), QStringLiteral("confirmDeletionButton"), true);
    // The colour applies to the enabled state only, so the disabled button keeps its usual look.
    m_confirm->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(QColor(AppColors::error).name()));
    // The field starts empty and textChanged has not fired yet, so the first state is set by hand.
    m_confirm->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_confirm->setEnabled(!text.isEmpty()); });
    resize(AppTheme::em(this, 32), AppTheme::em(this, 36));
}

void AccountDeletionDialog::done(int result)
{
    // QDialog's accept also ends up in done, so this check holds however acceptance is triggered.
    // With an empty field the dialog simply stays open; cancelling is not affected.
    if (result == QDialog::Accepted && m_password->text().isEmpty())
        return;
    if (result == QDialog::Accepted)
        Q_EMIT submitted(m_password->text());
    // Must come after the emit, which reads the field. Clearing also fires textChanged and so
    // disables the confirm button again.
    m_password->clear();
    ProfileDialog::done(result);
}

void AccountDeletionDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter in the field does not submit: only the confirm button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning before the base class keeps QDialog from pressing its default button on Enter.
        // Other keys, such as Escape, still get their usual handling.
        event->accept();
        return;
    }
    ProfileDialog::keyPressEvent(event);
}

} // namespace qv
