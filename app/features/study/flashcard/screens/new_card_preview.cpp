/*
 * Runs the card screen from construction to disposal: it loads the cards of a study or review
 * task, keeps the answer and keyboard state, and shows them through the view. Signals from the
 * view and registered actions change the members; render() then copies them into one
 * FlashcardViewState, hands it to the view and emits stateChanged for whatever else follows the
 * screen. The coroutines here take a Guard before they wait and check it afterwards, since the
 * screen may be gone or the session changed by then. Construction has a fixed order: features,
 * audio, view, connections, and start() last.
 */
#include "features/study/flashcard/screens/new_card_preview.h"

#include "core/async.h"
#include "core/config.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "core/ui/snack_bar.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/ai_tutor/screens/card_ai_tutor_link.h"
#include "features/study/flashcard/screens/card_audio_actions.h"
#include "features/study/card_dialogs/screens/card_dialog_actions.h"
#include "features/study/flashcard/screens/card_notes_panel.h"
#include "features/study/flashcard/screens/card_panels.h"
#include "features/study/flashcard/screens/card_skipping.h"
#include "features/study/flashcard/screens/flashcard_key_filter.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/reviews/screens/review_management.h"
#include "features/study/flashcard/services/card_study_duration.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace qv {

// Stricter than mounted(): the guard's token must also still be the active one, so a result that
// arrives after a change of session is dropped.
bool NewCardPreview::Guard::current() const
{
    return mounted() && isActiveAuthToken(token);
}

// The duration is read from m_in, not from the moved-from parameter, so m_in must be declared
// before m_duration in the class. A duration handed in is shared with its giver; without one the
// screen makes its own.
NewCardPreview::NewCardPreview(NewCardPreviewInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_duration(m_in.duration ? m_in.duration : std::make_shared<CardStudyDuration>())
{
    // Runs before start(), which may place an earlier probe on this clock.
    m_clock.start();
    m_applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_dark = m_in.dark;
    // The features offer their buttons before the page is built, so that no offer draws it.
    new CardSkipping(*this);
    new ReviewManagement(*this);
    // load(), reached through start(), uses m_audio without a null check, so it must exist by
    // then.
    m_audio = new CardAudioPlayback(m_in.audioSession, cardAudioScreen(*this), this);
    offerCardAudio(*this);
    installCardDialogActions(*this);
    // While m_view is null render() returns early, which is what lets addAction() be called above
    // this line. From here on the view is used unchecked, by focusAnswer() for one.
    buildView();
    connectCardAudioView(*this);
    start();
}

NewCardPreview::~NewCardPreview()
{
    // If dispose() has already run, its own m_disposed check makes this call do nothing.
    dispose();
}

void NewCardPreview::start()
{
    new CardAiTutorLink(*this);
    if (m_in.ai)
        connect(m_in.ai.data(), &StudyAiSession::changed, this, [this] {
            if (mounted())
                render();
        });
    // The keyboard control sees each key after the study-time hook (filters run newest first).
    m_keys = new FlashcardKeyFilter(*this);
    // Activity anywhere in the application counts as study time; removed at disposal.
    qApp->installEventFilter(this);
    // Pointer moves without a button count as study activity anywhere over the card: the moves
    // over any part of it reach the screen.
    setMouseTracking(true);

    if (m_in.task || m_in.reviewTask) {
        // Set before loadKeyboardSettings() is started below, which returns at once unless this
        // token is the active one.
        m_sessionToken = activeAuthToken();
        if (const auto settings = StudyKeyboardSettings::current())
            applyKeyboardSettings(settings->hideAnswerFeedBack, settings->showKeyboard, settings->showKeyboardAtTheEnd);

        // A review card whose batch reached the service a moment ago starts unlocked.
        bool fast = false;
        if (isReview() && m_duration->lastGoodProbe && !m_sessionToken.isEmpty()) {
            // Measured between wall-clock times, so it is negative if the clock was set back; the
            // range check below refuses that. With a fastStart of 5000 ms, say, a probe 2000 ms
            // ago passes and one exactly 5000 ms ago does not.
            const qint64 age = m_duration->lastGoodProbe->msecsTo(m_duration->utcNow());
            const auto queue = currentQueue();
            // A recent probe is not enough: the save queue must belong to this session and have no
            // failures, no retry waiting and no error.
            fast = age >= 0 && age < config().flashcardScreen.fastStart.count() && queue
                && queue->token() == m_sessionToken && queue->failures() == 0 && !queue->hasRetryTimer()
                && !queue->error();
            if (fast) {
                m_reachable = true;
                m_unhealthy = false;
                // Dates the earlier probe on m_clock, as if this screen had started it. With the
                // clock at 30 ms and an age of 2000 ms this gives -1970, so a negative start is
                // valid here.
                m_probeStartedAt = m_clock.elapsed() - age;
            }
        }

        m_ticker = new QTimer(this);
        m_ticker->setInterval(config().flashcardScreen.tick);
        connect(m_ticker, &QTimer::timeout, this, &NewCardPreview::tick);
        m_ticker->start();
        // The ticker runs either way; a fast start only leaves out this first probe.
        if (!fast)
            fireAndForget(firstProbe(), "card screen probe");
        fireAndForget(loadKeyboardSettings(), "card screen keyboard settings");
    }
    // Called without a task too: load() then sets the load error and draws it.
    load();
}

QCoro::Task<void> NewCardPreview::firstProbe()
{
    const Guard guard(this);
    co_await probe();
    // The guard is asked first, because isReview() must not be called on a screen destroyed during
    // the wait. A review card ticks at once instead of waiting for the next interval.
    if (guard.mounted() && isReview())
        tick();
}

void NewCardPreview::dispose()
{
    if (m_disposed)
        return;
    if (m_in.ai)
        disconnect(m_in.ai.data(), nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    // From here mounted() is false, so render(), runAction(), notify() and the guarded
    // continuations do nothing more, even while the widget still exists.
    m_disposed = true;
    if (m_audio)
        m_audio->dispose();
    if (m_ticker)
        m_ticker->stop();
}

void NewCardPreview::load()
{
    try {
        // With both tasks given the review task wins; taskId() uses the same order.
        if (m_in.reviewTask)
            m_cards = NewFlashcardsController::review(*m_in.reviewTask);
        else if (m_in.task)
            m_cards = NewFlashcardsController(*m_in.task);
        else
            throw FormatError(QStringLiteral("Expected new_flashcards"));
    } catch (const AppError& e) {
        m_loadError = e.text();
    } catch (const std::exception& e) {
        m_loadError = QString::fromUtf8(e.what());
    }
    // After a failure m_cards stays empty, these steps are skipped, and the render below shows
    // m_loadError.
    if (m_cards) {
        prepareAnswer();
        m_audio->prepareCurrentAudio();
        completeNewBatch();
        m_audio->autoplayListening();
        focusAnswer();
    }
    render();
}

// --- state read by the view -------------------------------------------------------------------

const Flashcard* NewCardPreview::currentCard() const
{
    // Points to the card held by m_cards, so do not keep it across a change of cards. Null before
    // loading, after a failed load and when no card is current.
    return m_cards && m_cards->current() ? &*m_cards->current() : nullptr;
}

std::optional<StudyWord> NewCardPreview::activeWord() const
{
    const Flashcard* card = currentCard();
    if (!card)
        return std::nullopt;
    if (auto word = card->word())
        return word;
    // These kinds may carry no word of their own. An empty one stands for it, so that
    // keyboardCardSupported(), which requires a word, does not turn them away.
    if (answers::customCard(card) || answers::multiCard(card) || answers::arrayCard(card))
        return StudyWord(Json::object());
    return std::nullopt;
}

bool NewCardPreview::keyboardCardSupported() const
{
    return answers::supportedCardType(currentCard()) && activeWord().has_value();
}

std::shared_ptr<StudySaveQueue> NewCardPreview::currentQueue() const
{
    return m_in.queueLifecycle ? m_in.queueLifecycle->queue() : nullptr;
}

bool NewCardPreview::mounted() const
{
    // Says only that dispose() has not run; a hidden or covered screen still counts as mounted.
    return !m_disposed;
}

bool NewCardPreview::sessionCurrent() const
{
    return isActiveAuthToken(m_sessionToken);
}

bool NewCardPreview::isOnTop() const
{
    const Router* router = Router::of(this);
    // A screen outside any router counts as on top.
    return !router || router->isOnTop(this);
}

std::optional<QString> NewCardPreview::taskId() const
{
    std::optional<StudyData> record;
    if (m_in.reviewTask)
        record = m_in.reviewTask->task();
    else if (m_in.task)
        record = m_in.task->task();
    return record ? record->id() : std::nullopt;
}

// --- keyboard settings ------------------------------------------------------------------------

QCoro::Task<void> NewCardPreview::loadKeyboardSettings()
{
    if (!mounted() || m_keyboardLoading || !sessionCurrent())
        co_return;
    // Keeps a second refresh from starting while this one waits.
    m_keyboardLoading = true;
    const Guard guard(this);
    std::optional<KeyboardSettings> settings;
    try {
        settings = co_await StudyKeyboardSettings::refresh();
    } catch (...) {
        // A failed refresh counts as no settings: those already applied stay in force.
        settings.reset();
    }
    // Must come before any member is touched, since the screen may have been destroyed during the
    // wait.
    if (!guard.self)
        co_return;
    // Cleared before the session check, so that a result dropped for a changed session does not
    // leave the flag set and block later loads.
    m_keyboardLoading = false;
    if (!guard.current() || !settings)
        co_return;
    // Without m_keyboardApplied, first settings equal to the members' initial values would pass as
    // unchanged, and render() would never report keyboardReady.
    const bool same = m_keyboardApplied && settings->hideAnswerFeedBack == m_hideAnswerFeedBack
        && settings->showKeyboard == m_showKeyboard && settings->showKeyboardAtTheEnd == m_showKeyboardAtTheEnd;
    if (same)
        co_return;
    applyKeyboardSettings(settings->hideAnswerFeedBack, settings->showKeyboard, settings->showKeyboardAtTheEnd);
    render();
}

void NewCardPreview::applyKeyboardSettings(bool hideAnswerFeedBack, bool showKeyboard, bool showKeyboardAtTheEnd)
{
    m_hideAnswerFeedBack = hideAnswerFeedBack;
    m_showKeyboard = showKeyboard;
    m_showKeyboardAtTheEnd = showKeyboardAtTheEnd;
    m_keyboardApplied = true;
}

void NewCardPreview::notify(const QString& text)
{
    if (mounted())
        showSnackBar(this, text);
}

// --- focus ------------------------------------------------------------------------------------

void NewCardPreview::focusAnswer()
{
    // Waits for the event loop, so the conditions are judged when the focus would move, not when
    // it was asked for. With this screen as context, the call is dropped if the screen is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!mounted() || notesFocused() || inputLocked() || m_correct || !keyboardCardSupported() || !isOnTop())
            return;
        m_view->focusAnswer();
    });
}

bool NewCardPreview::notesFocused() const
{
    return m_panels && m_panels->notesPanel() && m_panels->notesPanel()->focused();
}

bool NewCardPreview::answerHasFocus() const
{
    return m_view->answerHasFocus();
}

// --- the view -----------------------------------------------------------------------------------

void NewCardPreview::buildView()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new NewCardPreviewView(this);
    m_view->setOnTop([this] { return isOnTop(); });
    m_primary = m_view->primaryButton();
    layout->addWidget(m_view);
    connect(m_view, &NewCardPreviewView::submitClicked, this, [this] { fireAndForget(submit(), "card submit"); });
    connect(m_view, &NewCardPreviewView::submitRequested, this, &NewCardPreview::keyboardSubmit);
    connect(m_view, &NewCardPreviewView::answerEdited, this, [this] { durationActivity(); });
    connect(m_view, &NewCardPreviewView::choiceChanged, this, &NewCardPreview::setChoice);
    connect(m_view, &NewCardPreviewView::genderChanged, this, &NewCardPreview::setGender);
    connect(m_view, &NewCardPreviewView::restartRequested, this, &NewCardPreview::restartCard);
    connect(m_view, &NewCardPreviewView::reconnectRequested, this, &NewCardPreview::reconnect);
    connect(m_view, &NewCardPreviewView::retryBatchEndRequested, this, &NewCardPreview::retryBatchEnd);
    connect(m_view, &NewCardPreviewView::resumeDictationRequested, this, [this] {
        if (m_in.resumeDictation && !locked() && !m_skipping)
            m_in.resumeDictation();
    });
    connect(m_view, &NewCardPreviewView::actionRequested, this, &NewCardPreview::runAction);
    m_panels = new CardPanels(*this);
    connect(m_view, &NewCardPreviewView::darkToggled, this, [this](bool dark) {
        m_dark = dark;
        // The view has shown the new look; what else follows the screen's state (the tutor's
        // launcher, the panels) follows it too.
        Q_EMIT stateChanged();
        if (m_in.onDark)
            m_in.onDark(dark);
    });
}

void NewCardPreview::addAction(const QString& name, CardAction action)
{
    // A name registered again replaces the earlier action.
    m_actions[name] = std::move(action);
    render();
}

void NewCardPreview::setOpeningOriginal(bool opening)
{
    m_openingOriginal = opening;
    render();
}

bool NewCardPreview::actionEnabled(const QString& name) const
{
    const auto found = m_actions.find(name);
    // An unknown name, or an action without an enabled check, counts as disabled.
    return found != m_actions.end() && found->second.enabled && found->second.enabled();
}

void NewCardPreview::runAction(const QString& name)
{
    // Asked again here because the state may have changed since the button was last drawn as
    // enabled.
    if (m_disposed || !actionEnabled(name))
        return;
    // Copied: the action may replace itself.
    const std::function<void()> run = m_actions[name].run;
    if (run)
        run();
}

void NewCardPreview::renderSoon()
{
    // Joins several requests into one drawing. Two calls made at count 7 both remember 7; the
    // first draws and raises it to 8, so the second finds 8 and does nothing. A direct render() in
    // between cancels them both.
    const quint64 at = m_renders;
    QMetaObject::invokeMethod(
        this,
        [this, at] {
            if (m_renders == at)
                render();
        },
        Qt::QueuedConnection);
}

void NewCardPreview::render()
{
    ++m_renders;
    if (m_disposed || !m_view)
        return;
    m_shownHealth = healthUiState();
    const Flashcard* card = currentCard();

    FlashcardViewState state;
    state.dark = m_dark;
    state.review = isReview();
    state.loaded = m_cards.has_value();
    state.loadError = m_loadError;
    if (card)
        state.card = *card;
    state.word = activeWord();
    state.remaining = m_cards ? int(m_cards->remaining().size()) : 0;
    if (m_in.reviewTask) {
        state.numberOfCards = m_in.reviewTask->numberOfCards();
        state.numOfCurrentCardType = m_in.reviewTask->numOfCurrentCardType();
        try {
            state.categoryLabel = answers::reviewCategoryLabel(*m_in.reviewTask);
        } catch (const FormatError&) {
            // A label that cannot be read falls back to a general one, so the rest of the card is
            // still drawn.
            state.categoryLabel = QStringLiteral("当前类型");
        }
    }
    // Needs a new-card task and a callback to report to; a review task rules it out even when both
    // tasks are set.
    state.newBatchEnd = m_in.task && !m_in.reviewTask && m_in.onNewBatchDone;
    state.batchEndError = m_batchEndError;
    state.resumeDictation = bool(m_in.resumeDictation);
    state.previousCard = m_in.previousCard && m_in.previousCard().has_value();
    state.manage = bool(m_in.manage);
    state.cardGeneration = m_cardGeneration;
    state.preparation = m_preparation;
    state.choice = m_choice;
    state.gender = m_gender;
    state.answered = m_answered;
    state.correct = m_correct;
    state.answer = m_answer;
    state.rowAnswers = m_rowAnswers;
    state.rowResults = m_rowResults;
    state.rowFeedback = m_rowFeedback;
    state.locked = locked();
    state.inputLocked = m_shownHealth->inputLocked;
    state.submitLocked = submitLocked() || m_skipping || m_openingPrevious;
    state.skipping = m_skipping;
    state.openingPrevious = m_openingPrevious;
    state.openingOriginal = m_openingOriginal;
    state.canRestartCard = canRestartCard();
    state.keyboardReady = m_keyboardApplied;
    state.hideAnswerFeedBack = m_hideAnswerFeedBack;
    state.showKeyboard = m_showKeyboard;
    state.showKeyboardAtTheEnd = m_showKeyboardAtTheEnd;
    const FlashcardStatusLine line = statusLine();
    // A hidden status line clears its text, reconnect and neutral fields together, so nothing of
    // it reaches the view.
    state.statusText = line.visible ? line.text : QString();
    state.showReconnect = line.visible && line.reconnect;
    state.statusNeutral = line.visible && line.neutral;
    // Each check is run afresh at every render, so a change that affects one shows only after
    // render() is called.
    for (const auto& [name, action] : m_actions) {
        if (action.enabled && action.enabled())
            state.enabledActions.insert(name);
    }
    m_view->render(state);
    // Emitted after the view has drawn, so listeners find it already in the new state.
    Q_EMIT stateChanged();
}

} // namespace qv
