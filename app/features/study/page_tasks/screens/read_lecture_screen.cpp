/*
 * Builds a task screen with two buttons and runs the steps behind them. open() takes the task and
 * duration ids and has openTicketPage show the lecture page; finish() hands its request to
 * reportTaskDone, together with references to this screen's saving flag and error text. Both start
 * only while the session noted at construction is still the active one. Each step changes the
 * flags or the text first and then calls refresh(), which brings buttons and label in line with
 * them.
 */
#include "features/study/page_tasks/screens/read_lecture_screen.h"

#include "core/async.h"
#include "core/network/http_client.h"
#include "core/routing/page_guard.h"
#include "core/session.h"
#include "features/study/common/screens/study_task_frame.h"
#include "shared/pages/ticket_page.h"
#include "features/study/page_tasks/screens/task_done_report.h"
#include "features/study/page_tasks/services/content_study.h"
#include "features/study/page_tasks/services/lecture_completion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// `task` may be null: the heading then falls back to "教学课件", and open() and finish() stop with the
// text for a missing id.
ReadLectureScreen::ReadLectureScreen(std::shared_ptr<const ReadLectureTask> task, std::function<void()> onDone,
                                     QWidget* parent)
    : QWidget(parent)
    , m_task(std::move(task))
    , m_onDone(std::move(onDone))
    , m_sessionToken(activeAuthToken())
{
    setObjectName(QStringLiteral("readLectureScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const QString name = m_task ? m_task->name() : QStringLiteral("教学课件");
    const StudyTaskFrame frame = buildStudyTaskFrame(this, QStringLiteral("学习"), AppColors::onSurface);
    addStudyTaskHeading(frame.column, frame.body, name, Qt::AlignHCenter);
    QLabel* intro = studyTaskLabel(QStringLiteral("点击下方左边的按钮可以开始学习《") + name
                                       + QStringLiteral("》，学习完成后，请回到本页点击下方右边的按钮，进入习题环节。"),
                                   QStringLiteral("intro"), TextStyle::body, frame.body);
    intro->setAlignment(Qt::AlignHCenter);
    intro->setStyleSheet(QStringLiteral("font-weight: bold;"));
    frame.column->addWidget(intro);

    auto* buttons = new QHBoxLayout;
    m_open = new QPushButton(frame.body);
    m_open->setObjectName(QStringLiteral("openLecture"));
    m_finish = new QPushButton(frame.body);
    m_finish->setObjectName(QStringLiteral("finishReadLecture"));
    for (QPushButton* button : {m_open, m_finish}) {
        setButtonStyle(button, ButtonStyle::filled);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    connect(m_open, &QPushButton::clicked, this, [this] { fireAndForget(open(), "lecture page"); });
    connect(m_finish, &QPushButton::clicked, this, [this] { fireAndForget(finish(), "lecture completion"); });
    frame.column->addLayout(buttons);

    m_errorLabel = studyTaskLabel(QString(), QStringLiteral("errorText"), TextStyle::body, frame.body);
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    frame.column->addWidget(m_errorLabel);
    frame.column->addStretch(1);
    setStyleSheet(QStringLiteral("#readLectureScreen, #studyTaskBar, #studyTaskContent { background: %1; } "
                                 "#readLectureScreen QLabel#errorText { color: %2; }")
                      .arg(QColor::fromRgba(AppColors::surface).name(), QColor::fromRgba(AppColors::error).name()));
    refresh();
}

// An empty noted token never counts as current, so a screen built without a session starts no
// request, even when the active token is empty too.
bool ReadLectureScreen::sessionCurrent() const
{
    return !m_sessionToken.isEmpty() && activeAuthToken() == m_sessionToken;
}

// m_opening goes on before the first wait, so a second call while the lecture page is up returns
// at the entry check. It goes off again on success and on failure, and the lecture can be opened
// anew.
QCoro::Task<void> ReadLectureScreen::open()
{
    const PageGuard guard(this);
    if (!guard || m_opening || !sessionCurrent())
        co_return;
    const auto taskId = m_task ? content_study::taskId(*m_task) : std::nullopt;
    const auto durationId = m_task ? content_study::durationId(*m_task) : std::nullopt;
    if (!taskId || !durationId) {
        setError(QStringLiteral("任务或学习时长编号缺失。"));
        co_return;
    }
    m_opening = true;
    m_error.clear();
    refresh();
    TicketPageRequest request;
    request.ticketPath = content_study::lectureTicketPath;
    request.body = content_study::ticketBody(*taskId, *durationId);
    request.openPath = content_study::lectureOpenPath;
    // m_task cannot be null here: without it both ids would have been missing above.
    request.title = m_task->name();
    bool failed = false;
    try {
        co_await openTicketPage(this, m_sessionToken, std::move(request));
    } catch (...) {
        failed = true;
    }
    // The screen may have been destroyed during the wait. The local `failed` carries the outcome
    // past this check, and members are touched only after it.
    if (!guard)
        co_return;
    m_opening = false;
    if (failed)
        m_error = QStringLiteral("无法打开课件，请重试。");
    refresh();
}

// m_saving is passed by reference: reportTaskDone turns it on, and off again for a failure text.
// After a success it stays on, so a further call returns at the entry check and `onDone` is not
// called twice.
QCoro::Task<void> ReadLectureScreen::finish()
{
    const PageGuard guard(this);
    if (!guard || m_opening || m_saving || !sessionCurrent())
        co_return;
    const auto taskId = m_task ? content_study::taskId(*m_task) : std::nullopt;
    if (!taskId) {
        setError(QStringLiteral("任务编号缺失。"));
        co_return;
    }
    const QString id = *taskId;
    // The request captures its own copy of the id, so it does not rely on this screen or on this
    // coroutine's locals.
    const TaskDoneRequest request = [id] { return finishReadLecture(ApiClient::dio(), id); };
    QCoro::Task<void> report =
        reportTaskDone(this, m_sessionToken, m_saving, m_error, [this] { refresh(); }, request, m_onDone);
    co_await std::move(report);
}

void ReadLectureScreen::setError(const QString& text)
{
    m_error = text;
    refresh();
}

// Either running step disables both buttons, so a click cannot start one step during the other. An
// empty m_error hides the label.
void ReadLectureScreen::refresh()
{
    m_open->setText(m_opening ? QStringLiteral("正在打开…") : QStringLiteral("学习新的语法和词汇"));
    m_finish->setText(m_saving ? QStringLiteral("正在保存…") : QStringLiteral("语法和词汇习题"));
    m_open->setEnabled(!m_opening && !m_saving);
    m_finish->setEnabled(!m_opening && !m_saving);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

} // namespace qv
