/*
 * Lets the learner choose a kind of message, write it and send it from one modal dialog. The state
 * lives in member fields; the handlers change them and call refresh(), which sets the widgets from
 * them. Choosing a question starts loadQuota(), and submit() hands kind, text and quota to
 * homeReport::plan, asks about payment if told to, and posts under the session token taken at
 * construction. Both are detached coroutines holding a QPointer, because the dialog may be
 * destroyed while they wait. After a success the form gives way to a thanks line.
 */
#include "shared/dialogs/teacher_report_dialog.h"
#include "core/ui/plain_text.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/input/quillavern_input_formatter.h"
#include "core/network/request_error.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/dialog_look.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/text_limit.h"
#include "features/teacher_report/models/home_report.h"
#include "features/teacher_report/services/home_report_service.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

// `type` is the value sent as "report_type" and also ends the chip's object name, so it stays
// ASCII; the other two are UTF-8 text for the screen.
struct Kind {
    const char* type;
    const char* label;
    const char* explanation;
};

// The order counts: chips appear in it, and the first entry's explanation is shown until a kind is
// chosen.
const Kind kKinds[] = {
    {"question", "人工提问", "请详细说明需要反馈的对象及内容。"},
    {"note", "记笔记",
     "笔记审核通过后必须与其他同学分享，并显示老师评语。私人笔记请使用例句收藏及备注功能。请勿重复提交已有笔记或直接记录卡片答案。"},
    {"error_report", "报错", "请详细说明需要反馈的对象及内容。"},
};

const QString kSubmitFailed = QStringLiteral("提交失败，请重试。");

// Picks the most specific text there is. A JSON object in the reply settles it, with its "message"
// or else the general text. Without one, the request error's cause is asked for a text of its own.
// A StateError thrown directly, such as the service's missing login, shows its own text, and the
// rest get the general one.
QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& failure) {
        if (failure.response()) {
            if (const Json* body = failure.response()->jsonObject()) {
                const auto text = jsonOptionalString(*body, "message");
                return text ? *text : kSubmitFailed;
            }
        }
        if (auto own = stateErrorText(failure.cause()))
            return *own;
    } catch (const StateError& own) {
        return own.text();
    } catch (...) {
    }
    return kSubmitFailed;
}

// "免费提问次数已用完…": 取消 (no) or 确定 (yes); closing it otherwise counts as no.
std::unique_ptr<QDialog> paidQuestionDialog()
{
    // The dialog has no parent, so the returned pointer is its only owner; the labels and buttons
    // are its children and go with it.
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("paidQuestionDialog"));
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog.get());
    auto* text = new QLabel(QStringLiteral("免费提问次数已用完，确定使用5元提问余额提交吗？"), dialog.get());
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* no = new QPushButton(QStringLiteral("取消"), dialog.get());
    no->setObjectName(QStringLiteral("paidQuestionNo"));
    setButtonStyle(no, ButtonStyle::text);
    auto* yes = new QPushButton(QStringLiteral("确定"), dialog.get());
    yes->setObjectName(QStringLiteral("paidQuestionYes"));
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    QObject::connect(no, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

} // namespace

const QString TeacherReportDialog::sessionChangedText = QStringLiteral("登录状态已变化，请重新打开页面。");

// The session token is read once, while the dialog is being built. submit() compares against this
// copy, so it must not be renewed later.
TeacherReportDialog::TeacherReportDialog(TeacherReportTarget target, bool dark, QWidget* parent)
    : QDialog(parent)
    , m_target(std::move(target))
    , m_dark(dark)
    , m_token(activeAuthToken())
{
    const QString name = m_target.name;
    setObjectName(name + QStringLiteral("Dialog"));
    setWindowTitle(QStringLiteral("人工问答、报错或记笔记"));
    setModal(true);
    applyDialogLook(this, m_dark);
    clearFocusOnBackgroundPress(this);
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget;
    content->setObjectName(name + QStringLiteral("Content"));
    // The content is fixed at 620 pixels inside an area of at least 640, which leaves 20 for a
    // scroll bar beside it.
    content->setFixedWidth(620);
    QScrollArea* scroll = plainScrollArea(this, content);
    scroll->setMinimumWidth(640);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(content);
    auto* title = new QLabel(QStringLiteral("人工问答、报错或记笔记"), content);
    setTextStyle(title, TextStyle::title);
    column->addWidget(title);
    auto* idLine = plainLabel(m_target.subjectLine, content);
    idLine->setObjectName(name + QStringLiteral("Subject"));
    setTextStyle(idLine, TextStyle::caption);
    column->addWidget(idLine);

    m_thanks = new QLabel(content);
    m_thanks->setObjectName(name + QStringLiteral("Thanks"));
    m_thanks->setWordWrap(true);
    // This line will contain an address taken from the server's reply, so markup in it must appear
    // as typed characters.
    m_thanks->setTextFormat(Qt::PlainText);
    column->addWidget(m_thanks);

    // All input widgets sit under this one parent, so refresh() can swap the whole form for the
    // thanks line with a single call.
    m_form = new QWidget(content);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(new QLabel(QStringLiteral("请问您要提问、记笔记还是报错？"), m_form));
    auto* chips = new QHBoxLayout;
    for (const Kind& kind : kKinds) {
        auto* chip = new QPushButton(QString::fromUtf8(kind.label), m_form);
        chip->setObjectName(name + QStringLiteral("Kind_") + QString::fromLatin1(kind.type));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        setButtonStyle(chip, ButtonStyle::outlined);
        chip->setStyleSheet(QStringLiteral("QPushButton:checked{background:#CDE7EC;}"));
        const QString type = QString::fromLatin1(kind.type);
        connect(chip, &QPushButton::clicked, this, [this, type] { choose(type); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    form->addLayout(chips);
    m_quotaLine = new QLabel(m_form);
    m_quotaLine->setObjectName(name + QStringLiteral("Quota"));
    form->addWidget(m_quotaLine);
    m_quotaRetry = new QPushButton(QStringLiteral("免费提问次数查询失败，点击重试"), m_form);
    m_quotaRetry->setObjectName(name + QStringLiteral("QuotaRetry"));
    setButtonStyle(m_quotaRetry, ButtonStyle::text);
    m_quotaRetry->setAutoDefault(false);
    form->addWidget(m_quotaRetry, 0, Qt::AlignLeft);
    m_explanation = new QLabel(m_form);
    m_explanation->setWordWrap(true);
    form->addWidget(m_explanation);
    m_field = new QPlainTextEdit(m_form);
    m_field->setObjectName(name + QStringLiteral("Field"));
    m_field->setPlaceholderText(QStringLiteral("请填写需要提交的内容。"));
    m_field->setMinimumHeight(AppTheme::em(this, 8));
    QuillavernInputFormatter::install(m_field);
    form->addWidget(m_field);
    auto* counter = new QLabel(m_form);
    counter->setObjectName(name + QStringLiteral("Counter"));
    form->addWidget(counter, 0, Qt::AlignRight);
    limitPlainText(m_field, homeReport::maxMessageLength, counter);
    m_progress = new QProgressBar(m_form);
    // An empty range turns the bar into a busy indicator, as the request reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(AppTheme::em(this, 0.25));
    form->addWidget(m_progress);
    m_messageLabel = new QLabel(m_form);
    m_messageLabel->setObjectName(name + QStringLiteral("Message"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setStyleSheet(QStringLiteral("color:#BA1A1A;"));
    form->addWidget(m_messageLabel);
    column->addWidget(m_form);
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(name + QStringLiteral("Close"));
    setButtonStyle(m_close, ButtonStyle::text);
    m_close->setAutoDefault(false);
    m_submit = new QPushButton(QStringLiteral("提交"), this);
    m_submit->setObjectName(name + QStringLiteral("Submit"));
    m_submit->setAutoDefault(false);
    actions->addWidget(m_close);
    actions->addWidget(m_submit);
    outer->addLayout(actions);

    // The coroutines take this guarded pointer instead of `this`, so that after each wait they can
    // tell whether the dialog still exists.
    QPointer<TeacherReportDialog> self(this);
    connect(m_quotaRetry, &QPushButton::clicked, this, [self] { fireAndForget(loadQuota(self), "report quota"); });
    connect(m_submit, &QPushButton::clicked, this, [self] { fireAndForget(submit(self), "home report"); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    refresh();
}

bool TeacherReportDialog::active() const
{
    // Existing is not enough: a closed dialog may still be alive, and an answer that arrives then
    // must not change it.
    return isVisible();
}

// Escape, the window's close button and 关闭 all end up here, so this one check covers them.
void TeacherReportDialog::reject()
{
    // Not while a submission runs.
    if (m_submitting)
        return;
    QDialog::reject();
}

// Clears the message that belonged to the previous kind but keeps the typed text. A quota query
// already running is not cancelled; its result is stored, and refresh() shows it only for a
// question.
void TeacherReportDialog::choose(const QString& kind)
{
    if (m_submitting)
        return;
    m_reportType = kind;
    m_message.reset();
    // A click has already toggled the checkable chip. Setting the chips from m_reportType keeps
    // exactly the chosen one checked, even when it is clicked twice.
    refresh();
    if (kind == QLatin1String("question"))
        fireAndForget(loadQuota(this), "report quota");
}

QCoro::Task<void> TeacherReportDialog::loadQuota(QPointer<TeacherReportDialog> self)
{
    if (!self)
        co_return;
    // Numbers the queries so that only the latest may report. If query 1 is still waiting when a
    // retry starts query 2, the late answer finds 1 against 2 and is dropped, leaving the loading
    // state to query 2.
    const int generation = ++self->m_quotaGeneration;
    self->m_quotaLoading = true;
    // The old count is forgotten at once: a paid-type question submitted during the query is
    // refused with a request to look up the quota, not judged by an outdated number.
    self->m_remaining.reset();
    self->refresh();
    std::optional<int> remaining;
    try {
        const QString path = self->m_target.quotaPath;
        remaining = co_await HomeReportService::quota(path);
    } catch (...) {
        // A failed query shows the retry button.
    }
    if (!self || generation != self->m_quotaGeneration)
        co_return;
    // After a failure this is empty, and together with the ended loading state that is what makes
    // refresh() show the retry button.
    self->m_remaining = remaining;
    self->m_quotaLoading = false;
    self->refresh();
}

QCoro::Task<void> TeacherReportDialog::submit(QPointer<TeacherReportDialog> self)
{
    if (!self || self->m_submitting || self->m_submitted)
        co_return;
    // Text and kind are taken once, before any wait, so what the plan checked is also what gets
    // sent.
    const QString text = self->m_field->toPlainText().trimmed();
    const QString kind = self->m_reportType.value_or(QString());
    homeReport::Plan plan = homeReport::plan(self->m_reportType, text, self->m_remaining, self->m_target.paidQuestions);
    if (plan.step == homeReport::Step::askPaid) {
        auto confirmation = paidQuestionDialog();
        // The raw pointer has to be taken before the move below empties `confirmation`.
        self->m_confirmation = confirmation.get();
        const int answer = co_await awaitDialog(self.data(), std::move(confirmation));
        // The dialog may have been closed or destroyed while the question was open, so both are
        // tested before its fields are used again.
        if (!self || !self->active())
            co_return;
        // Consent replaces the plan with one that sends with confirmPaid set. Any other answer
        // ends here without a message, leaving the form as it was.
        plan = homeReport::afterPaidAnswer(answer == QDialog::Accepted);
        if (plan.step != homeReport::Step::send)
            co_return;
    }
    if (plan.step == homeReport::Step::refuse) {
        self->m_message = plan.message;
        self->refresh();
        co_return;
    }
    // Nothing goes out once another session has begun since the dialog opened.
    if (!isActiveAuthToken(self->m_token)) {
        self->m_message = sessionChangedText;
        self->refresh();
        co_return;
    }
    self->m_field->clearFocus();
    self->m_submitting = true;
    self->m_message.reset();
    self->refresh();
    const QString token = self->m_token;
    try {
        // A copy, so the fields added below do not end up in the target and a second attempt
        // starts from the same subject.
        Json body = self->m_target.subject;
        body["report_type"] = toStd(kind);
        // Targets without paid questions get no such field at all. For the others it is also sent
        // when false, as with a note or a question that is still free.
        if (self->m_target.paidQuestions)
            body["confirmPaid"] = plan.confirmPaid;
        body["message"] = toStd(text);
        const QString path = self->m_target.submitPath;
        const std::optional<QString> email = co_await HomeReportService::submit(path, token, body);
        if (self && self->active()) {
            self->m_submitted = true;
            self->m_email = email;
            self->m_field->clear();
        }
    } catch (...) {
        // If the session changed during the request, that explains the failure better than the
        // server's text, so it takes precedence.
        if (self && self->active())
            self->m_message = isActiveAuthToken(token) ? failureText(std::current_exception()) : sessionChangedText;
    }
    if (!self || !self->active())
        co_return;
    self->m_submitting = false;
    self->refresh();
}

// Derives the widgets' state from the fields alone, so it can be called after any change without
// saying what changed.
void TeacherReportDialog::refresh()
{
    m_thanks->setVisible(m_submitted);
    m_thanks->setText(m_submitted ? homeReport::thanks(m_email) : QString());
    m_form->setVisible(!m_submitted);
    m_submit->setVisible(!m_submitted);
    m_submit->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("提交"));
    m_submit->setEnabled(!m_submitting);
    m_close->setEnabled(!m_submitting);
    for (QPushButton* chip : m_chips) {
        chip->setEnabled(!m_submitting);
        // Chips are recognised by object name, so this must be put together just as in the
        // constructor. With no kind chosen, none is checked.
        chip->setChecked(m_reportType && chip->objectName() == m_target.name + QStringLiteral("Kind_") + *m_reportType);
    }
    // An empty optional compares unequal to a string, so this is false until a kind is chosen.
    const bool question = m_reportType == QStringLiteral("question");
    // For a question, exactly one of the quota line and the retry button is visible. The test is
    // whether a count is known, not its value, so 0 left still shows the line.
    m_quotaLine->setVisible(question && (m_quotaLoading || m_remaining));
    m_quotaRetry->setVisible(question && !m_quotaLoading && !m_remaining);
    m_quotaRetry->setEnabled(!m_submitting);
    if (m_quotaLoading)
        m_quotaLine->setText(QStringLiteral("正在查询今日免费提问次数…"));
    else if (m_remaining)
        m_quotaLine->setText(QStringLiteral("<b>今天还剩 %1 个免费问题。</b>").arg(*m_remaining));
    QString explanation = QString::fromUtf8(kKinds[0].explanation);
    for (const Kind& kind : kKinds) {
        if (m_reportType == QString::fromLatin1(kind.type))
            explanation = QString::fromUtf8(kind.explanation);
    }
    m_explanation->setText(explanation);
    m_field->setReadOnly(m_submitting);
    m_field->setEnabled(!m_submitting);
    m_progress->setVisible(m_submitting);
    m_messageLabel->setVisible(m_message.has_value());
    setPlainText(m_messageLabel, m_message.value_or(QString()));
    // Comes last, because the size to shrink to depends on the form having been hidden above.
    if (m_submitted)
        shrinkToContent(this);
}

} // namespace qv
