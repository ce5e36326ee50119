/*
 * Shows a teaching-video task and reports it as watched. The constructor takes the video id and
 * the active auth token once and builds the player and buttons around them. finish() sends the
 * completion and hands over through m_onDone, or leaves a text in m_error. Changes are made to
 * m_dark, m_saving and m_error and become visible through refresh(), which derives texts, enabled
 * states and colours from them. A task with an empty video id has nothing to watch and completes
 * itself.
 */
#include "features/study/screens/lecture_study_screen.h"

#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "features/study/models/lecture_video.h"
#include "features/study/screens/lecture_player.h"
#include "features/study/services/lecture_completion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr QRgb lightPage = 0xFFF5FAFB;
constexpr QRgb lightText = 0xFF171D1E;
constexpr QRgb darkPage = 0xFF263742;
constexpr QRgb darkText = 0xFFE4EAF1;

QLabel* label(const QString& text, const QString& name, TextStyle style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    setTextStyle(l, style);
    return l;
}

} // namespace

// m_id is read from m_task because `task` has been moved from by then. Members are initialised in
// the order of their declaration, so m_task has to be declared before m_id, and m_id before
// m_valid. The token kept here ties the screen to the login it was opened under.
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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("lectureBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(AppTheme::em(bar, 0.6), AppTheme::em(bar, 0.6), AppTheme::em(bar, 0.9), AppTheme::em(bar, 0.6));
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setToolTip(QStringLiteral("返回"));
    back->setAutoRaise(true);
    back->setIcon(AppIcons::icon(AppIcon::arrowBack, QColor::fromRgba(lightText)));
    // When pop returns false the button goes to "/" instead, so it still leads somewhere. Without
    // a router around the screen the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        Router* router = Router::of(this);
        if (router && !router->pop(this))
            router->go(QStringLiteral("/"));
    });
    barRow->addWidget(back);
    barRow->addWidget(label(QStringLiteral("学习"), QStringLiteral("pageTitle"), TextStyle::title, bar), 1);
    m_darkSwitch = new QPushButton(bar);
    m_darkSwitch->setObjectName(QStringLiteral("darkSwitch"));
    setButtonStyle(m_darkSwitch, ButtonStyle::text);
    connect(m_darkSwitch, &QPushButton::clicked, this, [this] { toggleDark(); });
    barRow->addWidget(m_darkSwitch);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("lectureScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("lectureContent"));
    auto* centring = new QHBoxLayout(content);
    auto* body = new QWidget(content);
    // Caps the text column at 52 em. The row around it has stretch factor 1 for the body and 0 at
    // the sides, so the body takes the width first, up to this cap.
    body->setMaximumWidth(AppTheme::em(this, 52));
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(AppTheme::em(this, 1.2), AppTheme::em(this, 1.5), AppTheme::em(this, 1.2), AppTheme::em(this, 1.5));
    inner->setSpacing(AppTheme::em(this, 0.9));
    centring->addStretch(0);
    centring->addWidget(body, 1);
    centring->addStretch(0);

    inner->addWidget(label(QStringLiteral("YOUR LEARNING SPACE"), QStringLiteral("spaceLabel"), TextStyle::label, body));
    inner->addWidget(label(QStringLiteral("观看教学视频"), QStringLiteral("heading"), TextStyle::headline, body));
    // The player is created for a valid id only, as is the Bilibili button further down. An empty
    // id and a malformed one get different texts, since the first completes by itself and the
    // second cannot be completed here.
    if (m_valid) {
        m_player = new LecturePlayer(lecture_video::playerUrl(m_id), body);
        inner->addWidget(m_player);
    } else {
        inner->addWidget(label(m_id.isEmpty() ? QStringLiteral("没有教学视频，正在完成任务。") : QStringLiteral("Bilibili 视频编号无效。"),
                               QStringLiteral("videoMissing"), TextStyle::body, body));
    }
    inner->addWidget(label(QStringLiteral("若视频清晰度较低或无法播放，请点击下方按钮，直接跳转到Bilibili观看。"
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
    // finish() is a coroutine and a click handler cannot await it, so it is started detached; it
    // turns request failures into text itself.
    connect(m_done, &QPushButton::clicked, this, [this] { fireAndForget(finish(), "lecture completion"); });
    buttons->addWidget(m_done, 1);
    buttons->addStretch(1);
    inner->addLayout(buttons);

    m_errorLabel = label(QString(), QStringLiteral("errorText"), TextStyle::body, body);
    inner->addWidget(m_errorLabel);
    inner->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // Must come after all widgets exist, because refresh() uses the dark switch, the finish button
    // and the error label without null checks. It also gives the two buttons their first texts.
    refresh();

    // Without a token finish() would return at once, so it is not started. A malformed id does not
    // get here either, as it is not empty.
    if (m_id.isEmpty() && !m_sessionToken.isEmpty()) {
        // After the first frame, and only while the screen is still there.
        QTimer::singleShot(0, this, [this] { fireAndForget(finish(), "lecture completion"); });
    }
}

// Runs from the button or from the constructor's timer. The guard and the token are checked before
// the request and again after it, since the page or the login can change while it is pending.
QCoro::Task<void> LectureStudyScreen::finish()
{
    const PageGuard guard(this);
    // These cases end silently. m_saving blocks a second request while one is running, and the
    // token comparison keeps the completion from being sent under another login than the one the
    // screen was opened with.
    if (!guard || m_saving || m_sessionToken.isEmpty() || activeAuthToken() != m_sessionToken)
        co_return;
    const auto data = m_task ? m_task->task() : std::nullopt;
    const auto taskId = data ? data->id() : std::nullopt;
    // Checked before m_saving is set, so the buttons stay usable after this error.
    if (!taskId || taskId->isEmpty()) {
        setError(QStringLiteral("任务编号缺失。"));
        co_return;
    }
    // Set before the request suspends, because clicks are still delivered meanwhile; the refresh
    // below disables the buttons.
    m_saving = true;
    m_error.clear();
    refresh();
    // Holding the exception instead of handling it in the catch lets success and failure pass the
    // same guard check first.
    std::exception_ptr failure;
    try {
        co_await finishLecture(ApiClient::dio(), *taskId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The guard is tested first, so no member is read once the page is gone.
    if (!guard || activeAuthToken() != m_sessionToken)
        co_return;
    if (!failure) {
        // Saving stays on: the study page replaces the screen.
        const auto done = m_onDone;
        // Called through a local copy, because the callback can lead to this screen's deletion,
        // which would destroy m_onDone while it runs.
        if (done)
            done();
        co_return;
    }
    // Cleared so that the finish button works again for another try.
    m_saving = false;
    m_error = lectureCompletionErrorText(failure);
    refresh();
}

// Reached only from the button that exists for a valid id. A false result and an exception from
// the launcher lead to the same message.
void LectureStudyScreen::openVideo()
{
    bool opened = false;
    try {
        opened = Platform::urlLauncher().openUrl(lecture_video::videoPageUrl(m_id));
    } catch (...) {
        opened = false;
    }
    if (!opened)
        setError(QStringLiteral("无法打开Bilibili，请重试。"));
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

// Sets each widget from the current state and adds nothing, so it can be called repeatedly.
// m_openVideo is the one widget tested for null, as it is missing without a valid id.
void LectureStudyScreen::refresh()
{
    m_darkSwitch->setText(m_dark ? QStringLiteral("浅色模式") : QStringLiteral("深色护眼"));
    if (m_openVideo)
        m_openVideo->setEnabled(!m_saving);
    m_done->setText(m_saving ? QStringLiteral("正在保存…") : QStringLiteral("我看完了！"));
    // An empty id counts as finishable, so the button remains as a retry when the automatic
    // completion fails. A non-empty id that is not valid keeps it disabled.
    m_done->setEnabled(!m_saving && (m_id.isEmpty() || m_valid));
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // name() drops the alpha byte and gives a style sheet colour: 0xFFF5FAFB becomes "#f5fafb".
    const QString page = QColor::fromRgba(m_dark ? darkPage : lightPage).name();
    const QString text = QColor::fromRgba(m_dark ? darkText : lightText).name();
    // The errorText rule names two ids and is therefore more specific than the general QLabel
    // rule, so the error keeps its own colour.
    setStyleSheet(QStringLiteral("#lectureStudyScreen, #lectureBar, #lectureContent { background: %1; } "
                                 "#lectureStudyScreen QLabel { color: %2; } "
                                 "#lectureStudyScreen QLabel#errorText { color: %3; }")
                      .arg(page, text, QColor::fromRgba(m_dark ? 0xFFFFB4AB : AppColors::error).name()));
}

} // namespace qv
