#include "features/study/flashcard/screens/new_card_preview.h"

#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "core/ui/snack_bar.h"
#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/flashcard/controllers/card_audio_rules.h"
#include "features/study/ai_tutor/screens/card_ai_tutor_link.h"
#include "features/study/flashcard/screens/card_audio_actions.h"
#include "features/study/card_dialogs/screens/card_dialog_actions.h"
#include "features/study/flashcard/screens/card_panels.h"
#include "features/study/flashcard/screens/card_skipping.h"
#include "features/study/flashcard/screens/flashcard_key_filter.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/reviews/screens/review_management.h"
#include "features/study/flashcard/services/card_skip_service.h"
#include "features/study/flashcard/services/card_study_duration.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace qv {

namespace {

const QString kIncompleteTask = QStringLiteral("学习任务数据不完整，请返回后重新进入学习。");
const QString kSaveFailed = QStringLiteral("学习记录保存失败，请重试。");
const QString kReviewIncomplete = QStringLiteral("复习任务数据不完整。");
const QString kReviewUnconfirmed = QStringLiteral("复习记录未确认，请重试或重新进入教室。");
const QString kBatchEndUnconfirmed = QStringLiteral("课程完成记录尚未确认，请重试。");

bool statusSuccess(const HttpResponse& reply)
{
    const Json* body = reply.jsonObject();
    return body && jsonOptionalString(*body, "status") == QStringLiteral("success");
}

} // namespace

bool NewCardPreview::Guard::current() const
{
    return mounted() && isActiveAuthToken(token);
}

NewCardPreview::NewCardPreview(NewCardPreviewInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_duration(m_in.duration ? m_in.duration : std::make_shared<CardStudyDuration>())
{
    m_clock.start();
    m_applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_dark = m_in.dark;
    // The features offer their buttons before the page is built, so that no offer draws it.
    new CardSkipping(*this);
    new ReviewManagement(*this);
    m_audio = new CardAudioPlayback(m_in.audioSession, cardAudioScreen(*this), this);
    offerCardAudio(*this);
    installCardDialogActions(*this);
    buildView();
    connectCardAudioView(*this);
    start();
}

NewCardPreview::~NewCardPreview()
{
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

    if (m_in.task || m_in.reviewTask) {
        m_sessionToken = activeAuthToken();
        if (const auto settings = StudyKeyboardSettings::current())
            applyKeyboardSettings(settings->hideAnswerFeedBack, settings->showKeyboard, settings->showKeyboardAtTheEnd);

        // A review card whose batch reached the service a moment ago starts unlocked.
        bool fast = false;
        if (isReview() && m_duration->lastGoodProbe && !m_sessionToken.isEmpty()) {
            const qint64 age = m_duration->lastGoodProbe->msecsTo(m_duration->utcNow());
            const auto queue = currentQueue();
            fast = age >= 0 && age < config().flashcardScreen.fastStart.count() && queue
                && queue->token() == m_sessionToken && queue->failures() == 0 && !queue->hasRetryTimer()
                && !queue->error();
            if (fast) {
                m_reachable = true;
                m_unhealthy = false;
                m_probeStartedAt = m_clock.elapsed() - age;
            }
        }

        m_ticker = new QTimer(this);
        m_ticker->setInterval(config().flashcardScreen.tick);
        connect(m_ticker, &QTimer::timeout, this, &NewCardPreview::tick);
        m_ticker->start();
        if (!fast)
            fireAndForget(firstProbe(), "card screen probe");
        fireAndForget(loadKeyboardSettings(), "card screen keyboard settings");
    }
    load();
}

QCoro::Task<void> NewCardPreview::firstProbe()
{
    const Guard guard(this);
    co_await probe();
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
    m_disposed = true;
    if (m_audio)
        m_audio->dispose();
    if (m_ticker)
        m_ticker->stop();
}

void NewCardPreview::load()
{
    try {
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
    return m_cards && m_cards->current() ? &*m_cards->current() : nullptr;
}

std::optional<StudyWord> NewCardPreview::activeWord() const
{
    const Flashcard* card = currentCard();
    if (!card)
        return std::nullopt;
    if (auto word = card->word())
        return word;
    if (answers::customCard(card) || answers::typeIs(card, "single") || answers::choiceCard(card)
        || answers::arrayCard(card))
        return StudyWord(Json::object());
    return std::nullopt;
}

bool NewCardPreview::keyboardCardSupported() const
{
    return activeWord().has_value();
}

std::shared_ptr<StudySaveQueue> NewCardPreview::currentQueue() const
{
    return m_in.queueLifecycle ? m_in.queueLifecycle->queue() : nullptr;
}

FlashcardHealthInputs NewCardPreview::healthInputs() const
{
    FlashcardHealthInputs in;
    in.sessionToken = m_sessionToken;
    in.activeToken = activeAuthToken();
    in.readQueue(currentQueue().get());
    in.reachable = m_reachable;
    in.unhealthy = m_unhealthy;
    in.saving = m_saving;
    return in;
}

bool NewCardPreview::inputLocked() const
{
    return flashcardInputLocked(healthInputs());
}

bool NewCardPreview::locked() const
{
    return flashcardLocked(healthInputs());
}

bool NewCardPreview::submitLocked() const
{
    return flashcardSubmitLocked(healthInputs(), m_correct);
}

FlashcardHealthUi NewCardPreview::healthUiState() const
{
    return flashcardHealthUi(healthInputs());
}

FlashcardStatusLine NewCardPreview::statusLine() const
{
    return flashcardStatusLine(healthInputs(), m_failureText, m_batchAdvancing);
}

bool NewCardPreview::canRestartCard() const
{
    return qv::canRestartCard(m_answered, m_correct, inputLocked(), m_skipping);
}

bool NewCardPreview::mounted() const
{
    return !m_disposed;
}

bool NewCardPreview::sessionCurrent() const
{
    return isActiveAuthToken(m_sessionToken);
}

bool NewCardPreview::isOnTop() const
{
    const Router* router = Router::of(this);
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

// --- health -----------------------------------------------------------------------------------

void NewCardPreview::tick()
{
    if (!mounted())
        return;
    FlashcardHealthInputs in = healthInputs();
    m_unhealthy = flashcardTickUnhealthy(in, isReview());
    in.unhealthy = m_unhealthy;
    const bool inputLock = flashcardInputLocked(in);

    if (inputLock && answerHasFocus()) {
        m_view->clearAnswerFocus();
    }
    if (m_wasInputLocked && !inputLock) {
        if (m_correct)
            focusActionAfterFrame();
        else
            focusAnswer();
    }
    // Study time stops while the screen waits; a review batch's span stays open while the new
    // card's first probe runs.
    const bool waiting = !m_reachable || m_unhealthy || !sessionCurrent();
    const bool firstProbeOfReviewCard = isReview() && m_probing && !m_reachable;
    if (waiting && !firstProbeOfReviewCard)
        resetDuration();
    m_wasInputLocked = inputLock;

    if (!m_probeStartedAt || m_clock.elapsed() - *m_probeStartedAt >= config().flashcardScreen.probeSpacing.count()) {
        fireAndForget(probe(), "card screen probe");
        if (!m_keyboardApplied)
            fireAndForget(loadKeyboardSettings(), "card screen keyboard settings");
    }
    refreshHealthUi();
    m_audio->autoplayListening();
}

QCoro::Task<void> NewCardPreview::probe()
{
    if (!mounted() || m_probing || m_sessionToken.isEmpty() || !sessionCurrent())
        co_return;
    m_probing = true;
    m_probeStartedAt = m_clock.elapsed();
    const Guard guard(this);
    std::optional<bool> reachable; // none: the request failed
    try {
        RequestOptions options;
        options.sendTimeout = config().flashcardScreen.probeTimeout;
        options.receiveTimeout = config().flashcardScreen.probeTimeout;
        const QString path = QStringLiteral("/api/v1/auth/me");
        const HttpResponse reply = co_await ApiClient::dio().get(path, options);
        reachable = flashcardProbeReachable(reply);
    } catch (...) {
        reachable.reset();
    }
    if (!guard.self)
        co_return;
    if (guard.current()) {
        const bool wasReachable = m_reachable;
        m_reachable = reachable.value_or(false);
        if (isReview())
            m_duration->lastGoodProbe =
                m_reachable ? std::optional<QDateTime>(m_duration->utcNow()) : std::optional<QDateTime>();
        if (!m_reachable) {
            m_unhealthy = true;
            if (!reachable)
                resetDuration();
        } else if (!wasReachable) {
            if (const auto queue = currentQueue())
                queue->resumeAfterNetworkRecovery();
        }
    }
    m_probing = false;
    refreshHealthUi();
}

void NewCardPreview::refreshHealthUi()
{
    if (!mounted())
        return;
    if (m_shownHealth != healthUiState())
        render();
}

void NewCardPreview::reconnect()
{
    if (m_in.queueLifecycle)
        m_in.queueLifecycle->retry();
    fireAndForget(probe(), "card screen probe");
}

QCoro::Task<void> NewCardPreview::loadKeyboardSettings()
{
    if (!mounted() || m_keyboardLoading || !sessionCurrent())
        co_return;
    m_keyboardLoading = true;
    const Guard guard(this);
    std::optional<KeyboardSettings> settings;
    try {
        settings = co_await StudyKeyboardSettings::refresh();
    } catch (...) {
        settings.reset();
    }
    if (!guard.self)
        co_return;
    m_keyboardLoading = false;
    if (!guard.current() || !settings)
        co_return;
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
    QTimer::singleShot(0, this, [this] {
        if (!mounted() || inputLocked() || m_correct || !keyboardCardSupported() || !isOnTop())
            return;
        m_view->focusAnswer();
    });
}

bool NewCardPreview::answerHasFocus() const
{
    return m_view->answerHasFocus();
}

// --- grading ----------------------------------------------------------------------------------

void NewCardPreview::keyboardSubmit()
{
    if (m_debounce.accept(m_clock.elapsed()))
        fireAndForget(submit(), "card submit");
}

void NewCardPreview::setChoice(const QString& option)
{
    m_choice = option;
}

void NewCardPreview::setGender(const QString& value)
{
    m_gender = value;
}

QCoro::Task<void> NewCardPreview::submit()
{
    if (!mounted() || submitLocked() || m_skipping || m_openingPrevious || !isOnTop())
        co_return;
    const Flashcard* card = currentCard();
    const auto word = activeWord();
    if (!card || !word)
        co_return;
    if (m_correct) {
        if (isReview())
            co_await finishReview(reviewAction(m_firstTry));
        else if (m_firstTry)
            co_await saveNewCard();
        else
            advance(false);
        co_return;
    }
    if (answers::conjugation(card))
        checkRows();
    else
        checkAnswer(*word);
}

void NewCardPreview::checkAnswer(const StudyWord& word)
{
    const Flashcard* card = currentCard();
    QString checked;
    if (answers::multiCard(card)) {
        checked = m_choice;
        m_answer = m_choice;
    } else if (answers::genderCard(card)) {
        checked = m_gender;
        m_answer = answers::genderLabel(card, m_gender);
    } else {
        m_answer = m_view->answerText();
        checked = checkedTypedAnswer(m_answer);
    }
    showCheck(answers::matchesAnswer(card, word, checked));
}

void NewCardPreview::showCheck(bool right)
{
    m_correct = right;
    m_answered = true;
    if (!right)
        m_firstTry = false;
    render();
    Q_EMIT answerChecked();
    if (right) {
        // Enter now moves on.
        m_view->clearAnswerFocus();
        focusActionAfterFrame();
        const auto word = activeWord();
        if (word && cardaudio::playsAnswerAfterCheck(currentCard()))
            fireAndForget(m_audio->playCardAnswer(*word), "card answer audio");
    } else {
        focusAnswer();
    }
}

void NewCardPreview::focusActionAfterFrame()
{
    const quint64 generation = m_cardGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (mounted() && generation == m_cardGeneration && m_correct && !locked() && isOnTop())
            m_primary->setFocus();
    });
}

void NewCardPreview::checkRows()
{
    const Flashcard* card = currentCard();
    const QList<ConjugationRow>& rows = m_preparation.rows;
    const QStringList texts = m_view->rowTexts();
    if (rows.isEmpty() || texts.size() != rows.size())
        return;
    bool right = true;
    m_rowAnswers = texts;
    m_rowResults.clear();
    m_rowFeedback.clear();
    if (answers::arrayCard(card)) {
        const answers::ArrayCheck check = answers::validateArray(card, rows, texts);
        right = check.correct;
        m_rowResults = check.rowResults;
        m_rowFeedback = check.rowFeedback;
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i)
            right = right && rows[i].accepts(texts[i]);
    }
    showCheck(right);
}

QCoro::Task<void> NewCardPreview::saveNewCard(QString action, bool remember)
{
    const auto queue = currentQueue();
    const Flashcard* card = currentCard();
    const auto cardId = card ? card->id() : std::nullopt;
    const auto task = taskId();
    const auto element = m_in.task ? jsonOptionalString(m_in.task->json(), "moduleElementId") : std::nullopt;
    if (!queue || !cardId || !task || !element) {
        m_failureText = kIncompleteTask;
        render();
        co_return;
    }
    m_saving = true;
    m_failureText.reset();
    render();
    const Guard guard(this);
    const quint64 generation = m_cardGeneration;
    const auto sameCard = [&] { return guard.current() && generation == m_cardGeneration; };
    bool queued = false;
    bool failed = false;
    try {
        // The choice not to confirm again is stored before the result.
        if (remember) {
            co_await card_skips::storeDontAsk(ApiClient::dio(), action);
            if (!guard.mounted())
                co_return;
        }
        if (sameCard()) {
            co_await queue->enqueue(*cardId, *element, *task, action);
            queued = true;
        }
    } catch (...) {
        failed = true;
    }
    if (!guard.mounted())
        co_return;
    m_saving = false;
    if (failed)
        m_failureText = kSaveFailed;
    if (queued && sameCard())
        advance(true);
    else
        render();
}

void NewCardPreview::advance(bool right)
{
    if (!m_cards)
        return;
    if (const Flashcard* card = currentCard()) {
        if (const auto id = card->id(); id && sessionCurrent() && m_in.rememberCard)
            m_in.rememberCard(*id);
    }
    m_audio->cancelAudio(true);
    m_cards->advance(right);
    ++m_cardGeneration;
    prepareAnswer();
    m_answer.clear();
    m_answered = false;
    m_correct = false;
    m_firstTry = true;
    render();
    m_audio->prepareCurrentAudio();
    completeNewBatch();
    m_audio->autoplayListening();
    focusAnswer();
}

void NewCardPreview::prepareAnswer()
{
    const Flashcard* card = currentCard();
    m_preparation = card ? answers::prepareAnswer(card) : answers::AnswerPreparation{};
    m_choice = m_preparation.choice;
    m_gender = m_preparation.gender;
    m_rowAnswers.clear();
    m_rowResults.clear();
    m_rowFeedback.clear();
    // The view clears the answer field and writes the prefill when it shows the new card.
}

void NewCardPreview::restartCard()
{
    if (!canRestartCard() || !isOnTop())
        return;
    m_answer.clear();
    m_answered = false;
    m_correct = false;
    m_firstTry = true;
    render();
    focusAnswer();
}

// --- the end of a new-card batch --------------------------------------------------------------

void NewCardPreview::completeNewBatch()
{
    BatchEndInputs in;
    in.mounted = mounted();
    in.newCardTask = m_in.task && !m_in.reviewTask;
    in.loaded = m_cards.has_value();
    in.hasCurrentCard = currentCard() != nullptr;
    in.finishing = m_finishingBatch;
    in.hasDoneCallback = bool(m_in.onNewBatchDone);
    in.sessionCurrent = sessionCurrent();
    if (!shouldCompleteNewBatch(in))
        return;
    m_finishingBatch = true;
    render();
    QTimer::singleShot(0, this, [this] {
        if (mounted() && sessionCurrent())
            fireAndForget(finishNewBatch(), "new-card batch end");
    });
}

void NewCardPreview::retryBatchEnd()
{
    m_batchEndError.reset();
    render();
    completeNewBatch();
}

QCoro::Task<void> NewCardPreview::finishNewBatch()
{
    const Guard guard(this);
    const auto queue = currentQueue();
    const auto task = taskId();
    const auto segment = task ? optionalPathSegment(*task) : std::nullopt;
    bool finished = false;
    try {
        if (queue && segment) {
            const bool flushed = co_await queue->flush();
            if (!guard.current())
                co_return;
            if (flushed) {
                const QString path = QStringLiteral("/api/v1/study/finish-new-cards/") + *segment;
                const HttpResponse reply = co_await ApiClient::dio().post(path);
                if (!guard.current())
                    co_return;
                finished = statusSuccess(reply);
            }
        }
    } catch (...) {
        finished = false;
    }
    if (!guard.current())
        co_return;
    if (finished) {
        // The study page replaces this screen.
        const auto done = m_in.onNewBatchDone;
        done();
        co_return;
    }
    m_finishingBatch = false;
    m_batchEndError = kBatchEndUnconfirmed;
    render();
}

// --- review results ---------------------------------------------------------------------------

QCoro::Task<void> NewCardPreview::finishReview(QString action, bool remember)
{
    if (locked() || !m_in.reviewTask)
        co_return;
    const auto record = m_in.reviewTask->task();
    const auto task = record ? record->id() : std::nullopt;
    const auto date = record ? jsonOptionalString(record->json(), "date") : std::nullopt;
    const Flashcard* card = currentCard();
    const auto cardId = card ? card->id() : std::nullopt;
    if (!task || !cardId) {
        m_failureText = kReviewIncomplete;
        render();
        co_return;
    }
    const bool hasAdvance = bool(m_in.advance);
    m_saving = true;
    m_failureText.reset();
    m_batchAdvancing = reviewHidesStatus(action, hasAdvance, remember);
    render();
    const Guard guard(this);
    try {
        if (remember) {
            co_await card_skips::storeDontAsk(ApiClient::dio(), action);
            if (!guard.mounted())
                co_return;
        }
        if (!guard.current())
            co_return;
        const auto queue = currentQueue();
        if (!queue || !date)
            throw StateError(kReviewUnconfirmed);
        if (reviewRoute(action, hasAdvance) == ReviewRoute::queue) {
            co_await queue->enqueueReview(action, *cardId, *date, *task);
            if (!guard.current())
                co_return;
            m_audio->cancelAudio(true);
            if (m_in.rememberCard)
                m_in.rememberCard(*cardId);
            const auto next = m_in.advance;
            next(action);
            co_return;
        }
        const bool flushed = co_await queue->flush();
        if (!guard.current())
            co_return;
        if (!flushed)
            throw StateError(kReviewUnconfirmed);
        const Json body = {{"taskId", toStd(*task)},
                           {"cardId", toStd(*cardId)},
                           {"action", toStd(action)},
                           {"expectedDate", toStd(*date)}};
        const QString path = QStringLiteral("/api/v1/study/save-review-card");
        const HttpResponse reply = co_await ApiClient::dio().post(path, body);
        if (!guard.current())
            co_return;
        const Json* object = reply.jsonObject();
        const Json* saved = object ? jsonMember(*object, "saved") : nullptr;
        if (!statusSuccess(reply) || !saved || !saved->is_boolean() || !saved->get<bool>())
            throw StateError(kReviewUnconfirmed);
        m_audio->cancelAudio(true);
        if (m_in.rememberCard)
            m_in.rememberCard(*cardId);
        if (m_in.reload) {
            const auto reload = m_in.reload;
            reload();
        }
        co_return;
    } catch (...) {
    }
    if (!guard.mounted())
        co_return;
    m_saving = false;
    m_batchAdvancing = false;
    m_failureText = kReviewUnconfirmed;
    render();
}

// --- study time -------------------------------------------------------------------------------

bool NewCardPreview::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Wheel:
        durationActivity();
        break;
    case QEvent::ApplicationStateChange:
        if (watched == qApp) {
            m_applicationActive =
                static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive;
            resetDuration();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NewCardPreview::durationActivity()
{
    DurationGateInputs in;
    in.reviewCard = isReview();
    in.probing = m_probing;
    in.probeStarted = m_probeStartedAt.has_value();
    in.reachable = m_reachable;
    in.unhealthy = m_unhealthy;
    in.mounted = mounted();
    in.hasCard = currentCard() != nullptr;
    in.sessionCurrent = sessionCurrent();
    in.applicationActive = m_applicationActive;
    switch (durationGate(in)) {
    case DurationGate::hold:
        return;
    case DurationGate::reset:
        resetDuration();
        return;
    case DurationGate::count:
        break;
    }
    const auto task = taskId();
    if (const auto report = m_duration->activity(task.has_value()))
        fireAndForget(CardStudyDuration::save(m_duration, m_sessionToken, *task, *report, isReview()),
                      "study time report");
}

void NewCardPreview::resetDuration()
{
    m_duration->reset();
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
        if (m_in.onDark)
            m_in.onDark(dark);
    });
}

void NewCardPreview::addAction(const QString& name, CardAction action)
{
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
    return found != m_actions.end() && found->second.enabled && found->second.enabled();
}

void NewCardPreview::runAction(const QString& name)
{
    if (m_disposed || !actionEnabled(name))
        return;
    // Copied: the action may replace itself.
    const std::function<void()> run = m_actions[name].run;
    if (run)
        run();
}

void NewCardPreview::render()
{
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
            state.categoryLabel = QStringLiteral("当前类型");
        }
    }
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
    state.statusText = line.visible ? line.text : QString();
    state.showReconnect = line.visible && line.reconnect;
    for (const auto& [name, action] : m_actions) {
        if (action.enabled && action.enabled())
            state.enabledActions.insert(name);
    }
    m_view->render(state);
    Q_EMIT stateChanged();
}

} // namespace qv
