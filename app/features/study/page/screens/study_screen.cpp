/*
 * Hosts the study visit: it shows one page at a time and swaps it as the study provider moves on.
 * Provider changes lead to `rebuild`, which collects a snapshot, asks `studyDispatch` for the
 * page, and then keeps the current task screen, feeds it a new task or replaces it through
 * `showPage`. Task screens report back through callbacks that end in `refresh`, which invalidates
 * the provider and so closes the loop. The AI and audio sessions, the dark look and the previous
 * card live here because they outlast a single task screen. For dictation, the shown task is held
 * while the next one loads, so its screen can stay.
 */
#include "features/study/page/screens/study_screen.h"

#include "core/async.h"
#include "core/providers/providers.h"
#include "core/session.h"
#include "core/ui/await_dialog.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/page_tasks/screens/lecture_study_screen.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/page_tasks/screens/read_article_screen.h"
#include "features/study/page_tasks/screens/read_lecture_screen.h"
#include "features/study/reviews/screens/review_batch.h"
#include "features/study/reviews/screens/review_type_pages.h"
#include "features/study/dictation/screens/sentence_dictation_preview.h"
#include "features/study/page/screens/study_status_page.h"
#include "features/study/page/screens/study_task_placeholder.h"
#include "features/study/page_tasks/screens/watch_video_screen.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "features/study/common/services/study_card_audio_session.h"
#include "shared/widgets/app_background.h"
#include "shared/widgets/page_frame.h"

#include <QVBoxLayout>

namespace qv {

StudyScreen::StudyScreen(QWidget* parent, ProviderContainer* container)
    : QWidget(parent)
    , m_container(container ? container : ProviderContainer::appContainer())
    , m_ai(new StudyAiSession)
    , m_audio(new StudyCardAudioSession)
{
    // The screen owns both sessions as their parent, yet the destructor disposes them explicitly,
    // after the page that uses them is gone.
    m_ai->setParent(this);
    m_audio->setParent(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The app bar of the review-type-complete page (the status page and the task screens bring
    // their own): the back arrow leaves the page, Escape and Alt+Left too; answers already given
    // wait in the save queue.
    const PageBar bar = pageBar(this, PageBarLook::compact, QStringLiteral("学习"), QStringLiteral("studyBarBack"));
    m_bar = bar.bar;
    m_bar->setObjectName(QStringLiteral("studyBar"));
    connectBack(bar, this);
    m_layout->addWidget(m_bar);
    // Without a container there is nothing to listen to, so the status page is built once here.
    if (!m_container) {
        rebuild();
        return;
    }
    // The skip flag and the preferred card type live while the page is shown.
    m_container->listen(skipDictationProvider, this, std::function<void(SkipDictation&)>([this](SkipDictation&) { rebuild(); }));
    // The callback is empty because whoever sets the card type here also starts the new fetch;
    // listening just keeps the preference alive.
    m_container->listen(reviewPreferenceProvider, this, std::function<void(ReviewPreference&)>([](ReviewPreference&) {}));
    using Value = AsyncValue<std::shared_ptr<const StudyTask>>;
    m_container->listen(studyProvider, this, std::function<void(const Value&)>([this](const Value&) { rebuild(); }));
}

StudyScreen::~StudyScreen()
{
    // The task screens go first; then the visit's sessions end.
    delete m_page.data();
    m_audio->dispose();
    m_ai->dispose();
}

// Compares the dispatch with what is on screen and changes as little as possible. The status and
// complete pages are built anew each time, whereas a task screen is reused where it can be, since
// it holds the user's progress.
void StudyScreen::rebuild()
{
    StudyDispatchInputs in;
    in.activeToken = activeAuthToken();
    in.held = m_heldDictation;
    in.heldToken = m_heldDictationToken;
    if (m_container) {
        const auto value = m_container->peek(studyProvider);
        in.loading = value.isLoading();
        in.hasError = value.hasError();
        if (value.hasData() && value.value())
            in.value = *value.value();
        in.skipDictation = m_container->read(skipDictationProvider)->state();
    }
    const StudyDispatch dispatch = studyDispatch(in);
    // Once the held task is not needed it is dropped, for example when the next task has arrived
    // and loading is false. A later load then starts without it.
    if (!dispatch.keepHeld) {
        m_heldDictation.reset();
        m_heldDictationToken.clear();
    }
    switch (dispatch.kind) {
    case StudyPageKind::status:
        showPage(statusPage(dispatch), dispatch.kind, nullptr);
        return;
    case StudyPageKind::reviewTypeComplete:
        showPage(reviewTypeCompletePage(), dispatch.kind, nullptr);
        return;
    default:
        break;
    }
    // The same task object keeps its screen; the dictation screen stays for the whole session.
    if (m_taskScreen && dispatch.kind == m_kind) {
        // Tasks are compared by pointer. While the next task loads, the dispatch gives back the
        // held task; when that is the object already shown, the screen is left untouched.
        if (dispatch.task == m_shownTask)
            return;
        // The dictation screen is reused just within one session. After a token change a new
        // screen is built, so that nothing carries over to another session.
        if (dispatch.kind == StudyPageKind::dictation && m_dictationToken == activeAuthToken()
            && !m_dictationToken.isEmpty()) {
            if (auto* dictation = qobject_cast<SentenceDictationPreview*>(m_taskScreen.data()))
                dictation->setTask(std::static_pointer_cast<const SentenceDictationTask>(dispatch.task));
            else if (auto* standIn = qobject_cast<StudyTaskPlaceholder*>(m_taskScreen.data()))
                standIn->setTask(dispatch.task);
            m_shownTask = dispatch.task;
            return;
        }
    }
    // The new screen is built before `showPage` hides the old one. Both fields below may be set
    // first, because `showPage` clears them only when it gets no task screen.
    QWidget* screen = taskScreenFor(dispatch);
    m_shownTask = dispatch.task;
    m_dictationToken = dispatch.kind == StudyPageKind::dictation ? activeAuthToken() : QString();
    showPage(screen, dispatch.kind, screen);
}

// Tells whether the page brings its own app bar; `showPage` hides the shared bar if so. A switch
// without a default lets the compiler warn about a kind that was not considered here.
bool StudyScreen::hasOwnBar(StudyPageKind kind)
{
    switch (kind) {
    case StudyPageKind::reviewTypeComplete:
        return false;
    case StudyPageKind::newCards:
    case StudyPageKind::review:
    case StudyPageKind::status:
    case StudyPageKind::dictation:
    case StudyPageKind::lecture:
    case StudyPageKind::readLecture:
    case StudyPageKind::article:
    case StudyPageKind::video:
        break;
    }
    return true;
}

// Replaces the visible page. `page` is the widget put into the layout, maybe a background around
// the real one, while `taskScreen` is null for pages without a task. Adding the page to the layout
// makes this screen its parent.
void StudyScreen::showPage(QWidget* page, StudyPageKind kind, QWidget* taskScreen)
{
    if (m_page) {
        // The screen before may still be returning from the callback that replaced it.
        m_page->hide();
        m_layout->removeWidget(m_page);
        m_page->deleteLater();
    }
    // Forgetting the shown task makes sure that the same task object gets a new screen if it comes
    // back after a status page.
    if (!taskScreen) {
        m_shownTask.reset();
        m_dictationToken.clear();
    }
    m_kind = kind;
    m_taskScreen = taskScreen;
    m_page = page;
    m_bar->setVisible(!hasOwnBar(kind));
    m_layout->addWidget(page, 1);
    page->show();
}

// The cases are tested in order, so a value that is loading and still carries an error shows as
// loading. Past the loading and error tests, a missing task means that nobody is signed in.
QWidget* StudyScreen::statusPage(const StudyDispatch& dispatch)
{
    auto* status = new StudyStatusPage(m_dark);
    connect(status, &StudyStatusPage::retryRequested, this, &StudyScreen::refresh);
    const auto value = m_container ? m_container->peek(studyProvider) : AsyncValue<std::shared_ptr<const StudyTask>>();
    if (!m_container)
        status->showText(QStringLiteral("请先登录。"));
    else if (value.isLoading())
        status->showLoading();
    else if (value.hasError())
        status->showError(studyErrorMessage(value.error()));
    else if (!dispatch.task)
        status->showText(QStringLiteral("请先登录。"));
    else
        status->showLines(studyStatusLines(*dispatch.task));
    // `m_dark` was last set by a card or dictation screen, so the status page between two tasks
    // keeps that look; in the dark look it goes without the app background.
    if (m_dark)
        return status;
    return new AppBackground(status);
}

QWidget* StudyScreen::reviewTypeCompletePage()
{
    auto* page = new ReviewTypeCompletePage;
    // A signal handler cannot await the picker, so its coroutine is started and left to run by
    // itself.
    connect(page, &ReviewTypeCompletePage::chooseRequested, this,
            [this] { fireAndForget(pickReviewType(), "review type picker"); });
    connect(page, &ReviewTypeCompletePage::automaticRequested, this, [this] {
        if (!m_container)
            return;
        // Cleared before the refresh, so that the fetch it starts already asks without a
        // preference.
        m_container->read(reviewPreferenceProvider)->cardType.reset();
        refresh();
    });
    return new AppBackground(page);
}

// Lets the user choose a card type and fetches again with it. A cancelled dialog or an empty
// choice changes nothing, and the complete page stays.
QCoro::Task<void> StudyScreen::pickReviewType()
{
    // The picker is handed over to `awaitDialog`, so the choice lives in shared storage that can
    // still be read after the dialog is gone.
    auto choice = std::make_shared<std::optional<QString>>();
    // The screen may be destroyed while the dialog is open. `self` is tested first after the wait,
    // before a member is read.
    const QPointer<StudyScreen> self(this);
    const int result = co_await awaitDialog(this, std::make_unique<ReviewTypePicker>(choice));
    if (!self || result != QDialog::Accepted || !*choice || !m_container)
        co_return;
    m_container->read(reviewPreferenceProvider)->cardType = *choice;
    refresh();
}

// Builds the screen for a task page. The static casts rely on `studyDispatch` having derived the
// page from the task's own kind. The screens are made without a parent, which `showPage` supplies,
// and their callbacks may capture `this` because the destructor deletes the current page first.
QWidget* StudyScreen::taskScreenFor(const StudyDispatch& dispatch)
{
    const auto& task = dispatch.task;
    const auto done = [this] { refresh(); };
    switch (dispatch.kind) {
    case StudyPageKind::review: {
        // The container can be dereferenced here: without one, `rebuild` has no provider value and
        // ends at the status page.
        ReviewBatchInputs in;
        in.ai = m_ai;
        in.audioSession = m_audio;
        in.task = std::static_pointer_cast<const ReviewFlashcardTask>(task);
        in.dark = m_dark;
        // The look is stored here, so that the next task screen starts with the one chosen on this
        // screen.
        in.onDark = [this](bool dark) { m_dark = dark; };
        in.resumeDictation = resumeDictation();
        in.previousCard = [this] { return previousCard(); };
        in.rememberCard = [this](const QString& id) { rememberCard(id); };
        return new ReviewBatch(*m_container, std::move(in));
    }
    case StudyPageKind::newCards: {
        NewCardPreviewInputs in;
        in.task = std::static_pointer_cast<const NewFlashcardsTask>(task);
        in.onNewBatchDone = done;
        in.queueLifecycle = m_container->read(studyQueueProvider);
        in.ai = m_ai;
        in.audioSession = m_audio;
        in.dark = m_dark;
        in.onDark = [this](bool dark) { m_dark = dark; };
        in.resumeDictation = resumeDictation();
        in.previousCard = [this] { return previousCard(); };
        in.rememberCard = [this](const QString& id) { rememberCard(id); };
        return new NewCardPreview(std::move(in));
    }
    case StudyPageKind::lecture:
        return new LectureStudyScreen(std::static_pointer_cast<const LectureStudyTask>(task), done);
    case StudyPageKind::readLecture:
        return new ReadLectureScreen(std::static_pointer_cast<const ReadLectureTask>(task), done);
    case StudyPageKind::article:
        return new ReadArticleScreen(std::static_pointer_cast<const ArticleStudyTask>(task), done);
    case StudyPageKind::video:
        return new WatchVideoScreen(std::static_pointer_cast<const VideoStudyTask>(task), done);
    case StudyPageKind::dictation: {
        // A factory, when set, takes the place of the real dictation screen. Its callback passes
        // the task it shows, which becomes the held one.
        if (m_dictationFactory)
            return m_dictationFactory(task, [this](std::shared_ptr<const StudyTask> shown) {
                refreshDictation(std::move(shown));
            });
        SentenceDictationPreview::Callbacks callbacks;
        callbacks.onDark = [this](bool dark) { m_dark = dark; };
        // The screen stays on while the next task loads: it keeps saving until a new task arrives.
        callbacks.onNext = [this] {
            // The task is read from the screen when the callback runs, not captured, since
            // `setTask` may have replaced the first one by then.
            if (auto* dictation = qobject_cast<SentenceDictationPreview*>(m_taskScreen.data()))
                refreshDictation(dictation->task());
        };
        // No refresh is needed: the study provider watches the flag and fetches anew, and a set
        // flag also stops the dispatch from keeping a held task.
        callbacks.onSkip = [this] {
            if (m_container)
                m_container->read(skipDictationProvider)->skip();
        };
        return new SentenceDictationPreview(std::static_pointer_cast<const SentenceDictationTask>(task), m_dark,
                                            std::move(callbacks));
    }
    // The status and complete pages return earlier in `rebuild`, so they do not get here.
    default:
        return new StudyTaskPlaceholder(task, [this](const std::shared_ptr<const StudyTask>&) { refresh(); });
    }
}

// Gives an empty function when dictation is not being skipped, so the card screens can tell
// whether there is anything to resume. The flag is read when the screen is built, not when the
// function is called.
std::function<void()> StudyScreen::resumeDictation()
{
    if (!m_container || !m_container->read(skipDictationProvider)->state())
        return {};
    return [this] {
        // The preference sends no notification, so it is cleared first; `resume` then notifies,
        // and the new fetch reads both values.
        m_container->read(reviewPreferenceProvider)->cardType.reset();
        m_container->read(skipDictationProvider)->resume();
    };
}

// Invalidating disposes the running fetch, which cancels its request, and starts over; the outcome
// comes back through the listener that calls `rebuild`.
void StudyScreen::refresh()
{
    if (m_container)
        m_container->invalidate(studyProvider);
}

void StudyScreen::refreshDictation(std::shared_ptr<const StudyTask> task)
{
    // The held task and its token are stored before the refresh, because a rebuild during loading
    // looks for them and would otherwise replace the dictation screen with the status page.
    m_heldDictation = std::move(task);
    m_heldDictationToken = activeAuthToken();
    refresh();
}

// The token is stored beside the id so that `previousCard` can refuse the card once the session
// has changed.
void StudyScreen::rememberCard(const QString& cardId)
{
    m_previousCardId = cardId;
    m_previousCardToken = activeAuthToken();
}

std::optional<QString> StudyScreen::previousCard() const
{
    if (m_previousCardId && isActiveAuthToken(m_previousCardToken))
        return m_previousCardId;
    return std::nullopt;
}

} // namespace qv
