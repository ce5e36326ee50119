#pragma once

#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/controllers/flashcard_grading.h"
#include "features/study/flashcard/controllers/flashcard_health.h"
#include "features/study/flashcard/controllers/new_flashcards_controller.h"
#include "features/study/page/models/study_task.h"
#include "features/study/flashcard/models/study_word.h"
#include "features/study/ai_tutor/services/study_ai_session.h"
#include "features/study/common/services/study_card_audio_session.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace qv {
class CardPanels;
class FlashcardKeyFilter;
class NewCardPreviewView;
}

namespace qv {

class CardAudioPlayback;
class CardStudyDuration;
class PreparedCardAudio;
class StudyQueueLifecycle;

// What the study page (a new-card batch) or the review batch (one review card) gives the
// flashcard screen. Every screen gets `task` or `reviewTask`.
struct NewCardPreviewInputs {
    std::shared_ptr<const NewFlashcardsTask> task;
    std::shared_ptr<const ReviewFlashcardTask> reviewTask;
    std::shared_ptr<StudyQueueLifecycle> queueLifecycle;
    // The AI tutor's conversation and the card audio of the study visit.
    QPointer<StudyAiSession> ai;
    QPointer<StudyCardAudioSession> audioSession;
    // The study-time counter of a review batch; a new-card screen makes its own.
    std::shared_ptr<CardStudyDuration> duration;
    bool dark = false;
    std::function<void(bool)> onDark;
    std::function<void()> resumeDictation;
    std::function<std::optional<QString>()> previousCard;
    std::function<void(const QString&)> rememberCard;
    // New cards: the batch is finished; the study page fetches the next task.
    std::function<void()> onNewBatchDone;
    // Review cards: show the next prefetched card; drop the batch and fetch the next task;
    // postpone review cards or choose the card type (category, hours, all).
    std::function<void(const QString& action)> advance;
    std::function<void()> reload;
    std::function<QCoro::Task<void>(std::optional<QString>, std::optional<double>, bool)> manage;
    // Review cards: the batch's clip prepared ahead for this card's audio address, if it has one.
    std::function<std::shared_ptr<PreparedCardAudio>(const QString& url)> takePreparedAudio;
};

// The flashcard screen: one card at a time of a new-card batch, or one review card. It checks
// answers on the device, records every result once through the save queue, and locks what would
// save or move on while the service cannot be reached or the queue is in trouble.
class NewCardPreview : public QWidget {
    Q_OBJECT
public:
    explicit NewCardPreview(NewCardPreviewInputs inputs, QWidget* parent = nullptr);
    ~NewCardPreview() override;

    const NewCardPreviewInputs& inputs() const { return m_in; }
    bool isReview() const { return bool(m_in.reviewTask); }

    // The card shown; none before loading and after the batch's last card.
    const Flashcard* currentCard() const;
    // The current card's word record (an empty one for cards answered without a word); none otherwise.
    std::optional<StudyWord> activeWord() const;
    bool keyboardCardSupported() const;

    // The locks, computed afresh from the flags and the queue.
    bool inputLocked() const;
    bool locked() const;
    bool submitLocked() const;
    FlashcardHealthUi healthUiState() const;
    FlashcardStatusLine statusLine() const;
    bool canRestartCard() const;

    bool reachable() const { return m_reachable; }
    bool unhealthy() const { return m_unhealthy; }
    bool saving() const { return m_saving; }
    bool answered() const { return m_answered; }
    bool correct() const { return m_correct; }
    bool firstTry() const { return m_firstTry; }
    const QString& answer() const { return m_answer; }
    const std::optional<QString>& failureText() const { return m_failureText; }
    const std::optional<QString>& batchEndError() const { return m_batchEndError; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    quint64 cardGeneration() const { return m_cardGeneration; }
    bool hideAnswerFeedBack() const { return m_hideAnswerFeedBack; }
    bool showKeyboard() const { return m_showKeyboard; }
    bool showKeyboardAtTheEnd() const { return m_showKeyboardAtTheEnd; }
    const std::shared_ptr<CardStudyDuration>& duration() const { return m_duration; }
    const answers::AnswerPreparation& preparation() const { return m_preparation; }
    // The row texts, results and correct texts of the last row check.
    const QStringList& rowAnswers() const { return m_rowAnswers; }
    const QList<bool>& rowResults() const { return m_rowResults; }
    const QStringList& rowFeedback() const { return m_rowFeedback; }
    // What the keyboard control reads.
    const QString& choice() const { return m_choice; }
    const QString& gender() const { return m_gender; }
    bool skipping() const { return m_skipping; }
    bool openingPrevious() const { return m_openingPrevious; }
    // The look handed to the card dialogs.
    bool dark() const { return m_dark; }
    // The card's original text is open ("显示原文" reads "正在打开……").
    bool openingOriginal() const { return m_openingOriginal; }
    void setOpeningOriginal(bool opening);
    bool disposed() const { return m_disposed; }
    bool onTop() const { return isOnTop(); }
    NewCardPreviewView* view() const { return m_view; }
    // The card audio of the screen: one current job for every clip it plays.
    CardAudioPlayback* cardAudio() const { return m_audio; }

    // The primary action: checks the answer, or after a right one records it and moves on.
    QCoro::Task<void> submit();
    // The same from the keyboard, at most once per 100 ms.
    void keyboardSubmit();
    // Takes back a wrong answer (the typed text stays).
    void restartCard();
    // "重新连接": retries the save queue and probes the service.
    void reconnect();
    // "重试" of a failed batch end.
    void retryBatchEnd();
    // The option chosen on a multiple-choice card, and the value on a gender card.
    void setChoice(const QString& option);
    void setGender(const QString& value);
    // Shows a snack bar for 4 s while the screen is shown.
    void notify(const QString& text);

    // The page's named buttons beyond the answer (see NewCardPreviewView::actionRequested): a
    // feature offers one with the test of when it is enabled and what a press does. A press is
    // run only while the test holds.
    struct CardAction {
        std::function<bool()> enabled;
        std::function<void()> run;
    };
    void addAction(const QString& name, CardAction action);
    bool actionEnabled(const QString& name) const;
    // Presses a named button as the view would.
    void runAction(const QString& name);
    // Shows the state again (a feature's own state changed).
    void refresh() { render(); }
    // The panels shown after an answer (examples, word look-up, notes).
    CardPanels* panels() const { return m_panels; }

Q_SIGNALS:
    // After every state change that the view shows.
    void stateChanged();
    // An answer was checked (right or wrong).
    void answerChecked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The skips, the review management and the previous card work on the screen's state.
    friend class CardSkipping;
    friend class ReviewManagement;

    // Notes the screen and its session token when asynchronous work starts.
    struct Guard {
        explicit Guard(NewCardPreview* screen)
            : self(screen)
            , token(screen->m_sessionToken)
        {
        }
        // The screen still exists and has not been disposed.
        bool mounted() const { return self && !self->m_disposed; }
        // Mounted, and the session is the one the screen started under.
        bool current() const;

        QPointer<NewCardPreview> self;
        QString token;
    };

    void start();
    void dispose();
    void load();
    void tick();
    QCoro::Task<void> probe();
    QCoro::Task<void> firstProbe();
    QCoro::Task<void> loadKeyboardSettings();
    void applyKeyboardSettings(bool hideAnswerFeedBack, bool showKeyboard, bool showKeyboardAtTheEnd);
    void refreshHealthUi();
    void focusAnswer();
    bool answerHasFocus() const;
    bool isOnTop() const;
    // The notes panel holds the focus: nothing moves it elsewhere then.
    bool notesFocused() const;
    bool mounted() const;
    bool sessionCurrent() const;
    FlashcardHealthInputs healthInputs() const;
    std::shared_ptr<StudySaveQueue> currentQueue() const;
    std::optional<QString> taskId() const;

    void checkAnswer(const StudyWord& word);
    void checkRows();
    // Shows the outcome of a check and moves the focus: on to the primary button after a right
    // answer, back into the answer after a wrong one.
    void showCheck(bool right);
    void focusActionAfterFrame();
    // Queues a new-card result ("learned", or a skip after storing the choice not to confirm it
    // again when `remember`) and moves on.
    QCoro::Task<void> saveNewCard(QString action = QStringLiteral("learned"), bool remember = false);
    void advance(bool right);
    void completeNewBatch();
    QCoro::Task<void> finishNewBatch();
    QCoro::Task<void> finishReview(QString action, bool remember = false);
    void prepareAnswer();

    void durationActivity();
    void resetDuration();

    // The view: built once; every state change goes through render().
    void buildView();
    void render();
    // Renders on the next turn of the loop, unless a render came first.
    void renderSoon();

    NewCardPreviewInputs m_in;
    std::shared_ptr<CardStudyDuration> m_duration;

    QString m_sessionToken;
    bool m_reachable = false;
    bool m_unhealthy = true;
    bool m_probing = false;
    std::optional<qint64> m_probeStartedAt; // on m_clock
    bool m_saving = false;
    quint64 m_renders = 0;
    bool m_batchAdvancing = false;
    std::optional<QString> m_failureText;
    std::optional<FlashcardHealthUi> m_shownHealth;
    bool m_wasInputLocked = true;

    bool m_answered = false;
    bool m_correct = false;
    bool m_firstTry = true;
    QString m_answer;
    std::optional<NewFlashcardsController> m_cards;
    quint64 m_cardGeneration = 0;
    answers::AnswerPreparation m_preparation;
    QString m_choice;
    QString m_gender;
    bool m_skipping = false;
    bool m_openingPrevious = false;
    bool m_disposed = false;
    bool m_finishingBatch = false;
    std::optional<QString> m_batchEndError;
    std::optional<QString> m_loadError;

    bool m_hideAnswerFeedBack = true;
    bool m_showKeyboard = false;
    bool m_showKeyboardAtTheEnd = true;
    bool m_keyboardApplied = false;
    bool m_keyboardLoading = false;
    bool m_applicationActive = false;

    QElapsedTimer m_clock; // the submit debounce and the probe cadence
    SubmitDebounce m_debounce;
    QTimer* m_ticker = nullptr;

    // The row texts, results and correct texts of the last row check.
    QStringList m_rowAnswers;
    QList<bool> m_rowResults;
    QStringList m_rowFeedback;

    // The page; the primary button is the view's.
    bool m_dark = false; // the look; starts as the input's, changed by the switch
    bool m_openingOriginal = false;
    NewCardPreviewView* m_view = nullptr;
    FlashcardKeyFilter* m_keys = nullptr;
    CardAudioPlayback* m_audio = nullptr;
    QPushButton* m_primary = nullptr;
    std::map<QString, CardAction> m_actions;
    CardPanels* m_panels = nullptr;
};

} // namespace qv
