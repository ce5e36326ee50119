/*
 * Shows a teaching video with buttons to open it in the browser, to switch to dark colours and to
 * report the task as done. The constructor decides from the video id which widgets exist; after
 * that, actions change the members and refresh() carries them over to the widgets. finish() is the
 * one path to the report, reached from the button or, for a task without a video id, from a timer.
 * The session token taken at construction ties the report to the login under which the screen was
 * opened.
 */
#include "features/study/page_tasks/screens/lecture_study_screen.h"

#include "core/async.h"
#include "core/network/http_client.h"
#include "core/platform/open_in_browser.h"
#include "core/platform/platform.h"
#include "core/routing/page_guard.h"
#include "core/session.h"
#include "core/theme/app_theme.h"
#include "features/study/page_tasks/models/lecture_video.h"
#include "features/study/page_tasks/screens/lecture_player.h"
#include "features/study/common/screens/study_task_frame.h"
#include "features/study/page_tasks/screens/task_done_report.h"
#include "features/study/page_tasks/services/lecture_completion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr QRgb lightPage = 0xFFF5FAFB;
constexpr QRgb lightText = 0xFF171D1E;
constexpr QRgb darkPage = 0xFF263742;
constexpr QRgb darkText = 0xFFE4EAF1;

} // namespace

// The id is read from m_task, not from the parameter, which has been moved from by then. This
// relies on m_task being declared before m_id, and m_id before m_valid.
LectureStudyScreen::LectureStudyScreen(std::shared_ptr<const LectureStudyTask> task, std::function<void()> onDone,
                                       QWidget* parent)
    : QWidget(parent)
    , m_task(std::move(task))
    , m_onDone(std::move(onDone))
    , m_sessionToken(activeAuthToken())
    , m_id(m_task ? m_task->bilibiliId() : QString())
    , m_valid(lecture_video::isValidId(m_id))
{
    setObjectName(QStringLiteral("lectureStudyScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const StudyTaskFrame frame = buildStudyTaskFrame(this, QStringLiteral("学习"), lightText);
    m_darkSwitch = new QPushButton(frame.bar);
    m_darkSwitch->setObjectName(QStringLiteral("darkSwitch"));
    setButtonStyle(m_darkSwitch, ButtonStyle::text);
    connect(m_darkSwitch, &QPushButton::clicked, this, [this] { toggleDark(); });
    frame.barRow->addWidget(m_darkSwitch);

    QWidget* body = frame.body;
    QVBoxLayout* inner = frame.column;
    addStudyTaskHeading(inner, body, QStringLiteral("观看教学视频"), Qt::AlignLeft);
    // There are three cases: a valid id gets the player and the browser button, an empty id gets
    // the text about finishing the task, and any other id gets the error text and a disabled done
    // button.
    if (m_valid) {
        m_player = new LecturePlayer(lecture_video::playerUrl(m_id), body);
        inner->addWidget(m_player);
    } else {
        inner->addWidget(studyTaskLabel(m_id.isEmpty() ? QStringLiteral("没有教学视频，正在完成任务。")
                                                       : QStringLiteral("Bilibili 视频编号无效。"),
                                        QStringLiteral("videoMissing"), TextStyle::body, body));
    }
    inner->addWidget(studyTaskLabel(QStringLiteral("若视频清晰度较低或无法播放，请点击下方按钮，直接跳转到Bilibili观看。"
                                                   "看完教学视频后，请点击“我看完了！”，开始下一个任务。"),
                                    QStringLiteral("hint"), TextStyle::body, body));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const int buttonWidth = AppTheme::em(this, 10);
    if (m_valid) {
        m_openVideo = new QPushButton(QStringLiteral("在Bilibili观看"), body);
        m_openVideo->setObjectName(QStringLiteral("openVideo"));
        m_openVideo->setMinimumWidth(buttonWidth);
        setButtonStyle(m_openVideo, ButtonStyle::outlined);
        connect(m_openVideo, &QPushButton::clicked, this, [this] { openVideo(); });
        buttons->addWidget(m_openVideo, 1);
    }
    m_done = new QPushButton(body);
    m_done->setObjectName(QStringLiteral("finishLecture"));
    m_done->setMinimumWidth(buttonWidth);
    setButtonStyle(m_done, ButtonStyle::filled);
    connect(m_done, &QPushButton::clicked, this, [this] { fireAndForget(finish(), "lecture completion"); });
    buttons->addWidget(m_done, 1);
    buttons->addStretch(1);
    inner->addLayout(buttons);

    m_errorLabel = studyTaskLabel(QString(), QStringLiteral("errorText"), TextStyle::body, body);
    inner->addWidget(m_errorLabel);
    inner->addStretch(1);
    refresh();

    // finish() does nothing without a session token, so no timer is set in that case.
    if (m_id.isEmpty() && !m_sessionToken.isEmpty()) {
        // After the first frame, and only while the screen is still there.
        QTimer::singleShot(0, this, [this] { fireAndForget(finish(), "lecture completion"); });
    }
}

// The checks come before anything is changed: a call for a deleted screen, during a running save
// or under another login ends silently, while a missing or empty task id shows an error.
QCoro::Task<void> LectureStudyScreen::finish()
{
    const PageGuard guard(this);
    if (!guard || m_saving || m_sessionToken.isEmpty() || activeAuthToken() != m_sessionToken)
        co_return;
    const auto data = m_task ? m_task->task() : std::nullopt;
    const auto taskId = data ? data->id() : std::nullopt;
    if (!taskId || taskId->isEmpty()) {
        setError(QStringLiteral("任务编号缺失。"));
        co_return;
    }
    // The request captures its own copy of the id, so it needs neither the task nor this screen
    // when it runs.
    const QString id = *taskId;
    const TaskDoneRequest request = [id] { return finishLecture(ApiClient::dio(), id); };
    QCoro::Task<void> report =
        reportTaskDone(this, m_sessionToken, m_saving, m_error, [this] { refresh(); }, request, m_onDone);
    co_await std::move(report);
}

void LectureStudyScreen::openVideo()
{
    // The button calling this exists only when m_valid holds, so the address is built from a
    // checked id.
    openInBrowser(lecture_video::videoPageUrl(m_id), this,
                  [this] { setError(QStringLiteral("无法打开Bilibili，请重试。")); });
}

void LectureStudyScreen::toggleDark()
{
    m_dark = !m_dark;
    refresh();
}

void LectureStudyScreen::setError(const QString& text)
{
    m_error = text;
    refresh();
}

// m_openVideo is tested because it stays null without a valid id; the other widgets must exist,
// hence the first call near the end of the constructor.
void LectureStudyScreen::refresh()
{
    m_darkSwitch->setText(m_dark ? QStringLiteral("浅色模式") : QStringLiteral("深色护眼"));
    if (m_openVideo)
        m_openVideo->setEnabled(!m_saving);
    m_done->setText(m_saving ? QStringLiteral("正在保存…") : QStringLiteral("我看完了！"));
    // An empty id keeps the button usable, so the learner can repeat an automatic report that
    // failed. A non-empty id that is not valid keeps it disabled.
    m_done->setEnabled(!m_saving && (m_id.isEmpty() || m_valid));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // name() returns #rrggbb without the alpha part: 0xFFF5FAFB becomes #f5fafb.
    const QString page = QColor::fromRgba(m_dark ? darkPage : lightPage).name();
    const QString text = QColor::fromRgba(m_dark ? darkText : lightText).name();
    // The error rule wins over the general QLabel rule because it names one more object id.
    setStyleSheet(QStringLiteral("#lectureStudyScreen, #studyTaskBar, #studyTaskContent { background: %1; } "
                                 "#lectureStudyScreen QLabel { color: %2; } "
                                 "#lectureStudyScreen QLabel#errorText { color: %3; }")
                      .arg(page, text, QColor::fromRgba(m_dark ? 0xFFFFB4AB : AppColors::error).name()));
}

} // namespace qv
