/*
 * Hosts the study page: it listens to studyProvider and turns each value into a status text or a
 * task screen. Screens report back through callbacks, and refresh() invalidates the provider so
 * that the listener receives a new value. The tutor and audio sessions, the review duration, the
 * dark setting and the last card id are kept here, so they outlive a single card screen.
 */
#include "features/study/screens/study_screen.h"

#include "core/providers/providers.h"
#include "core/session.h"
#include "features/study/providers/study_providers.h"
#include "features/study/screens/lecture_study_screen.h"
#include "features/study/screens/new_card_preview.h"
#include "features/study/services/card_study_duration.h"
#include "features/study/services/study_ai_session.h"
#include "features/study/services/study_card_audio_session.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

StudyScreen::StudyScreen(QWidget* parent, ProviderContainer* container)
    : QWidget(parent)
    , m_container(container ? container : ProviderContainer::appContainer())
    , m_ai(new StudyAiSession)
    , m_audio(new StudyCardAudioSession)
    , m_reviewDuration(std::make_shared<CardStudyDuration>())
{
    m_ai->setParent(this);
    m_audio->setParent(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("studyStatus"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_retry = new QPushButton(QStringLiteral("重新请求"), this);
    m_retry->setObjectName(QStringLiteral("studyRetry"));
    connect(m_retry, &QPushButton::clicked, this, &StudyScreen::refresh);
    m_layout->addWidget(m_text);
    m_layout->addWidget(m_retry, 0, Qt::AlignCenter);
    // Without a container there is nothing to listen to; refresh() checks for the same case.
    if (!m_container) {
        showText(QStringLiteral("请先登录。"), false);
        return;
    }
    using Value = AsyncValue<std::shared_ptr<const StudyTask>>;
    // Loading is tested first, so a loading value removes the current task screen whatever else it
    // holds. An absent value and a null task pointer are both treated as not logged in.
    std::function<void(const Value&)> onTask = [this](const Value& value) {
        if (value.isLoading())
            showText(QStringLiteral("正在加载学习任务…"), false);
        else if (value.hasError())
            showText(studyErrorMessage(value.error()), true);
        else if (!value.value() || !*value.value())
            showText(QStringLiteral("请先登录。"), false);
        else
            showTask(*value.value());
    };
    m_container->listen(studyProvider, this, onTask);
}

// Qt would delete the children too, but only after this body; deleting the screen here lets it go
// while the sessions are still undisposed.
StudyScreen::~StudyScreen()
{
    // The card screens go first; then the visit's sessions end.
    delete m_taskScreen.data();
    m_audio->dispose();
    m_ai->dispose();
}

void StudyScreen::showTask(const std::shared_ptr<const StudyTask>& task)
{
    // Compares pointers, not contents: the same task object keeps its screen, while a new object
    // with equal data gets a new one.
    if (task == m_shown && m_taskScreen)
        return;
    m_shown = task;
    NewCardPreviewInputs inputs;
    // kind() decides which static cast is valid, so a task's kind must match its class.
    if (task->kind() == StudyTaskKind::newFlashcards) {
        inputs.task = std::static_pointer_cast<const NewFlashcardsTask>(task);
        inputs.onNewBatchDone = [this] { refresh(); };
    } else if (task->kind() == StudyTaskKind::reviewFlashcard) {
        inputs.reviewTask = std::static_pointer_cast<const ReviewFlashcardTask>(task);
        inputs.duration = m_reviewDuration;
        inputs.reload = [this] { refresh(); };
    } else if (task->kind() == StudyTaskKind::watchLecture) {
        showScreen(new LectureStudyScreen(std::static_pointer_cast<const LectureStudyTask>(task), [this] { refresh(); }));
        return;
    } else {
        QString text = QStringLiteral("任务类型：") + task->type().value_or(QStringLiteral("—"));
        // A message wins over the status; with neither, the second line is just the "业务状态：" label.
        if (task->kind() == StudyTaskKind::status)
            text += QLatin1Char('\n') + task->message().value_or(QStringLiteral("业务状态：") + task->status().value_or(QString()));
        showText(text, false);
        return;
    }
    inputs.queueLifecycle = m_container->read(studyQueueProvider);
    inputs.ai = m_ai;
    inputs.audioSession = m_audio;
    inputs.dark = m_dark;
    inputs.onDark = [this](bool dark) { m_dark = dark; };
    // The callbacks capture `this`, which holds because the screen is a child of this page and is
    // destroyed with it at the latest.
    inputs.previousCard = [this] { return previousCard(); };
    inputs.rememberCard = [this](const QString& id) { rememberCard(id); };
    showScreen(new NewCardPreview(std::move(inputs), this));
}

void StudyScreen::showScreen(QWidget* screen)
{
    // Deleted later, not at once, because the old screen may still be on the call stack through
    // the callback that asked for the next task.
    if (m_taskScreen)
        m_taskScreen->deleteLater();
    m_text->hide();
    m_retry->hide();
    screen->setParent(this);
    m_layout->addWidget(screen);
    m_taskScreen = screen;
}

void StudyScreen::showText(const QString& text, bool retry)
{
    if (m_taskScreen)
        m_taskScreen->deleteLater();
    // Cleared by hand, since the guarded pointer keeps its value until the deferred deletion
    // happens.
    m_taskScreen = nullptr;
    // Forgetting the task lets the same object be shown again after a text.
    m_shown.reset();
    m_text->setText(text);
    m_text->show();
    m_retry->setVisible(retry);
}

void StudyScreen::refresh()
{
    if (m_container)
        m_container->invalidate(studyProvider);
}

void StudyScreen::rememberCard(const QString& cardId)
{
    m_previousCardId = cardId;
    m_previousCardToken = activeAuthToken();
}

// The id is given out only while the token stored with it is still active, so a card is not
// offered across logins.
std::optional<QString> StudyScreen::previousCard() const
{
    if (m_previousCardId && isActiveAuthToken(m_previousCardToken))
        return m_previousCardId;
    return std::nullopt;
}

} // namespace qv
