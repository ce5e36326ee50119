/*
 * Shows the start page of a reading or video practice and takes the learner through it once. The
 * button runs open, which shows the content page through a ticket and starts the poll while that
 * page is open. When the poll reports the practice done, the content page is closed and open
 * continues after its wait. It is open, not the poll, that calls the completion callback, so both
 * ways of finishing meet in one place.
 */
#include "features/study/page_tasks/screens/formal_content_screen.h"

#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/routing/page_guard.h"
#include "core/session.h"
#include "features/study/page_tasks/controllers/page_poll.h"
#include "features/study/page_tasks/screens/media_review_screen.h"
#include "features/study/common/screens/study_task_frame.h"
#include "shared/pages/ticket_page.h"
#include "features/study/page_tasks/services/content_study.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

FormalContentScreen::FormalContentScreen(std::shared_ptr<const StudyTask> task, std::function<void()> onDone, bool video,
                                         QString title, QWidget* parent)
    : QWidget(parent)
    , m_task(std::move(task))
    , m_onDone(std::move(onDone))
    , m_video(video)
    , m_title(std::move(title))
    , m_sessionToken(activeAuthToken())
{
    setObjectName(QStringLiteral("formalContentScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const StudyTaskFrame frame = buildStudyTaskFrame(this, m_video ? QStringLiteral("视听练习") : QStringLiteral("精读练习"),
                                                     AppColors::onSurface);
    addStudyTaskHeading(frame.column, frame.body, m_title, Qt::AlignHCenter);
    QLabel* hint = studyTaskLabel(QStringLiteral("完成练习后，请在原文页面点击完成按钮，系统将进入下一项学习任务。"),
                                  QStringLiteral("hint"), TextStyle::body, frame.body);
    hint->setAlignment(Qt::AlignHCenter);
    frame.column->addWidget(hint);
    m_start = new QPushButton(frame.body);
    m_start->setObjectName(QStringLiteral("startPractice"));
    setButtonStyle(m_start, ButtonStyle::filled);
    connect(m_start, &QPushButton::clicked, this, [this] { fireAndForget(open(), "practice page"); });
    frame.column->addWidget(m_start, 0, Qt::AlignHCenter);
    m_errorLabel = studyTaskLabel(QString(), QStringLiteral("errorText"), TextStyle::body, frame.body);
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    frame.column->addWidget(m_errorLabel);
    frame.column->addStretch(1);
    setStyleSheet(QStringLiteral("#formalContentScreen, #studyTaskBar, #studyTaskContent { background: %1; } "
                                 "#formalContentScreen QLabel#errorText { color: %2; }")
                      .arg(QColor::fromRgba(AppColors::surface).name(), QColor::fromRgba(AppColors::error).name()));

    // Copied into the query, which then doesn't need the task. An empty id is never polled,
    // because open refuses a task without one before the poll can start.
    const QString taskId = m_task ? content_study::taskId(*m_task).value_or(QString()) : QString();
    m_poll = new PagePoll(config().studyPages.completionPoll, [this] { return mayActOnPage(); },
                          [taskId] { return content_study::isPracticeFinished(ApiClient::dio(), taskId); }, this);
    connect(m_poll, &PagePoll::done, this, &FormalContentScreen::pollDone);
    refresh();
}

// Chooses the page for a task: one with a due date gets the media review, which takes neither
// title nor video flag. A null task gets the practice screen, whose open then reports the missing
// ids. The entry owns the returned widget and must not have a layout yet.
QWidget* FormalContentScreen::fillEntry(QWidget* entry, std::shared_ptr<const StudyTask> task, std::function<void()> onDone,
                                        bool video, QString title)
{
    QWidget* content = nullptr;
    if (task && content_study::hasDueDate(*task))
        content = new MediaReviewScreen(std::move(onDone), entry);
    else
        content = new FormalContentScreen(std::move(task), std::move(onDone), video, std::move(title), entry);
    auto* layout = new QVBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return content;
}

bool FormalContentScreen::sessionCurrent() const
{
    // An empty token is never current, so a screen built without a session stays inactive even
    // though both tokens would compare equal.
    return !m_sessionToken.isEmpty() && activeAuthToken() == m_sessionToken;
}

// Asked at each tick and again when an answer arrives; a content page covered by another one makes
// it false.
bool FormalContentScreen::mayActOnPage() const
{
    const PageGuard guard(const_cast<FormalContentScreen*>(this));
    return guard && sessionCurrent() && isTopPage(m_contentPage);
}

void FormalContentScreen::pollDone()
{
    // Set before closing, so that open sees the practice as finished when it continues and doesn't
    // ask the service again.
    m_finished = true;
    closePage(m_contentPage);
}

QCoro::Task<void> FormalContentScreen::open()
{
    const PageGuard guard(this);
    // Ignores a second click while a page is opening or open, and any click after the practice is
    // finished.
    if (!guard || m_opening || m_finished || !sessionCurrent())
        co_return;
    const auto taskId = m_task ? content_study::taskId(*m_task) : std::nullopt;
    const auto durationId = m_task ? content_study::durationId(*m_task) : std::nullopt;
    if (!taskId || !durationId) {
        m_error = QStringLiteral("任务或学习时长编号缺失。");
        refresh();
        co_return;
    }
    m_opening = true;
    m_error.clear();
    refresh();

    TicketPageRequest request;
    request.ticketPath = m_video ? content_study::videoTicketPath : content_study::articleTicketPath;
    request.body = content_study::ticketBody(*taskId, *durationId);
    // Both kinds are opened through this path; only the ticket path differs.
    request.openPath = content_study::articleOpenPath;
    request.title = m_title;
    const QPointer<PagePoll> poll(m_poll);
    // Runs once the content page exists. The page is remembered before the poll starts, since
    // mayActOnPage needs it to judge a tick.
    request.whileOpen = [this, poll](QWidget* page, Json, CancelToken) {
        m_contentPage = page;
        return PagePoll::started(poll);
    };
    bool failed = false;
    bool shown = false;
    try {
        shown = (co_await openTicketPage(this, m_sessionToken, std::move(request))).has_value();
    } catch (...) {
        // Only noted here, so that success and failure share the clean-up below.
        failed = true;
    }
    // The screen may have been destroyed while the page was open, so no member is touched before
    // this check. The same holds after the second wait below.
    if (!guard)
        co_return;
    // Ends the ticking before the page pointer it depends on is cleared.
    m_poll->stop();
    m_contentPage.clear();
    if (shown && !m_finished && sessionCurrent()) {
        // The page closed before a tick saw the practice finished: ask once more.
        bool finished = false;
        try {
            // Covers a learner who finishes and closes the page between two ticks. A failed
            // request counts as not finished, and the button can be used again.
            finished = co_await content_study::isPracticeFinished(ApiClient::dio(), *taskId);
        } catch (...) {
            finished = false;
        }
        if (!guard)
            co_return;
        m_finished = finished;
    }
    // Reset only after the last check, so the button stays disabled while the answer is awaited.
    m_opening = false;
    if (failed)
        m_error = m_video ? QStringLiteral("无法打开视频，请重试。") : QStringLiteral("无法打开文章，请重试。");
    refresh();
    if (m_finished && sessionCurrent()) {
        // The callback is moved to a local copy and the member cleared before the call, so it
        // can't run twice, and nothing here uses the screen after it returns. If the session has
        // changed, it isn't called.
        const auto done = m_onDone;
        m_onDone = nullptr; // each task finishes once
        if (done)
            done();
    }
}

void FormalContentScreen::refresh()
{
    QString text = m_video ? QStringLiteral("开始视听练习") : QStringLiteral("开始阅读练习");
    if (m_opening)
        text = QStringLiteral("正在打开…");
    m_start->setText(text);
    // A finished practice keeps the button disabled for good, while a failed opening enables it
    // again for another try.
    m_start->setEnabled(!m_opening && !m_finished);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

} // namespace qv
