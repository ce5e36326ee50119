#pragma once

#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"
#include "features/study/flashcard/screens/character_keyboard.h"
#include "features/study/flashcard/screens/choice_options.h"
#include "features/study/flashcard/screens/conjugation_form.h"
#include "features/study/flashcard/screens/rounded_panel.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace qv {

class RoundedPanel;
class StudyQuestionView;
namespace cardview {
class DeferredLayouts;
}

// Everything the flashcard screen's page shows, as the screen's state holds it.
struct FlashcardViewState {
    bool dark = false;
    bool review = false;

    // The card set: not yet read, failed to read, or read.
    bool loaded = false;
    std::optional<QString> loadError;
    std::optional<Flashcard> card;
    // The card's active word: its word record, or an empty one for cards answered without one.
    std::optional<StudyWord> word;
    int remaining = 0;                         // cards still to come after the current one
    std::optional<qint64> numberOfCards;       // review task
    std::optional<qint64> numOfCurrentCardType; // review task
    QString categoryLabel;                     // review task: the category of its card

    // The end of a new-card batch.
    bool newBatchEnd = false;
    std::optional<QString> batchEndError;

    // Callbacks the screen was given.
    bool resumeDictation = false;
    bool previousCard = false;
    bool manage = false;

    // The card's answer.
    quint64 cardGeneration = 0;
    answers::AnswerPreparation preparation;
    QString choice;
    QString gender;
    bool answered = false;
    bool correct = false;
    QString answer;
    QStringList rowAnswers;
    QList<bool> rowResults;
    QStringList rowFeedback;

    // Locks and flags.
    bool locked = false;
    bool inputLocked = false;
    bool submitLocked = false;
    bool skipping = false;
    bool openingPrevious = false;
    bool openingOriginal = false;
    bool canRestartCard = false;
    bool notesAtTheEnd = true;

    // Keyboard settings (until they are applied: feedback hidden, keyboard at the end, not shown).
    bool keyboardReady = false;
    bool hideAnswerFeedBack = true;
    bool showKeyboard = false;
    bool showKeyboardAtTheEnd = true;

    // The named buttons beyond the answer (the tail, the speakers, the AI launcher) that are
    // enabled now; a press on one is reported by actionRequested(name).
    QSet<QString> enabledActions;

    // The status line and whether it offers "重新连接".
    QString statusText;
    bool statusNeutral = false; // a notice, not an error
    bool showReconnect = false;
};

// The page of the flashcard screen: the app bar with its theme switch and, below it, the card
// column in a scroll area (or the loading, failure and end-of-batch texts). It draws a
// FlashcardViewState and reports what the learner does; the screen owns the state.
class NewCardPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit NewCardPreviewView(QWidget* parent = nullptr);

    // Shows the state. The card's containers are laid out once for all renders of this turn of the
    // event loop, before the window paints; settleLayout() lays them out now.
    void render(const FlashcardViewState& state);
    void settleLayout();
    const FlashcardViewState& state() const { return m_state; }
    bool wide() const;

    // The typed answer (single field) and the row texts (row cards).
    QString answerText() const;
    void setAnswerText(const QString& text);
    QStringList rowTexts() const;
    // The field the character keyboard writes into.
    QWidget* activeAnswerField() const;
    // Applies one key of the character keyboard.
    void insertCharacter(const QString& key);
    // Gives the focus to the answer input (the options' primary button on choice cards).
    void focusAnswer();
    bool answerHasFocus() const;
    void clearAnswerFocus();
    // The primary button; it holds the action focus.
    QPushButton* primaryButton() const { return m_primary; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The boxes the card's panels go into, filled by the features that own them: after the
    // primary button, among the answer actions after "显示原文", and after the two "太简单了" skips.
    QWidget* upperPanels() const { return m_upperPanels; }
    QWidget* actionPanels() const { return m_actionPanels; }
    QWidget* examplePanels() const { return m_examplePanels; }
    StudyQuestionView* questionView() const { return m_question; }
    QLineEdit* answerLine() const { return m_answerLine; }
    QPlainTextEdit* answerLines() const { return m_answerLines; }
    ConjugationForm* conjugationForm() const { return m_form; }
    GenderOptions* genderOptions() const { return m_genderOptions; }
    MultiOptions* multiOptions() const { return m_multiOptions; }
    CharacterKeyboard* characterKeyboard() const { return m_keyboard; }
    // The screen's page is the top route (Enter on the primary button is handled only then).
    void setOnTop(std::function<bool()> onTop) { m_onTop = std::move(onTop); }

Q_SIGNALS:
    void darkToggled(bool dark);
    // The primary button was pressed.
    void submitClicked();
    // Enter in an answer field, or on the focused primary button after a right answer.
    void submitRequested();
    void answerEdited();
    void choiceChanged(const QString& option);
    void genderChanged(const QString& value);
    void restartRequested();
    void reconnectRequested();
    void retryBatchEndRequested();
    void resumeDictationRequested();
    // A named button beyond the answer was pressed (its object name: "wordInfo", "showOriginal",
    // "postpone42", "mastered", "cardReport", "skipWordCards", "postponeType", "chooseReviewType",
    // "previousCard", "aiLauncher", "questionSpeaker", "feedbackSpeaker").
    void actionRequested(const QString& name);
    // The speaker of a multiple-choice option (its plain text) or of an answer row.
    void optionAudioRequested(const QString& option);
    void rowAudioRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // On choice cards the arrow keys move the selection and Enter submits.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildCard();
    // The card panel's rounded corners, within its 1 px border.
    static constexpr int kPanelRadius = 16;
    // As the card's button sheets round their corners.
    static constexpr int kButtonRadius = 8;

    void renderBody();
    void renderCard();
    void renderInput();
    void renderFeedback();
    void renderTail();
    void applyColours();
    // Only what the screen offers changed: the buttons below the input and the keyboard's keys
    // follow it.
    void renderLowerOffers();
    bool lowerButtonEnabled(const QString& name) const;
    bool keyboardKeysEnabled() const;
    QWidget* keyboardFor();
    QPushButton* addButton(QVBoxLayout* layout, const QString& text, const QString& name, const QColor& background,
                           const QColor& foreground);
    bool choiceCard() const;

    FlashcardViewState m_state;
    std::function<bool()> m_onTop;
    std::optional<bool> m_renderedWide;
    std::optional<bool> m_coloursDark;
    QString m_lowerKey;
    std::optional<std::tuple<QString, bool, bool, bool>> m_shownQuestion;
    quint64 m_inputGeneration = ~quint64(0);
    std::optional<bool> m_inputDark;
    std::optional<bool> m_inputAnswered;
    std::optional<bool> m_inputWide;
    // While a box below the input is drawn again: its children of the last time, for the ones
    // shown again to be kept (see renderFeedback and renderTail).
    QList<QWidget*> m_reusable;
    // What the answer lines of the feedback show.
    QString m_answerKey;

    QWidget* m_appBar = nullptr;
    QAbstractButton* m_back = nullptr;
    QPushButton* m_themeSwitch = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_messagePage = nullptr;
    QWidget* m_progressPage = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_retry = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    cardview::DeferredLayouts* m_layouts = nullptr;
    QLabel* m_space = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_category = nullptr;
    QPushButton* m_resume = nullptr;
    RoundedPanel* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QPushButton* m_aiLauncher = nullptr;
    QWidget* m_questionRow = nullptr;
    StudyQuestionView* m_question = nullptr;
    QPushButton* m_questionSpeaker = nullptr;
    QWidget* m_inputBox = nullptr;
    QVBoxLayout* m_inputLayout = nullptr;
    QWidget* m_fieldRow = nullptr;
    QLabel* m_framePrefix = nullptr;
    QLabel* m_frameSuffix = nullptr;
    FramedLineEdit* m_answerLine = nullptr;
    QPlainTextEdit* m_answerLines = nullptr;
    QPointer<ConjugationForm> m_form;
    QPointer<GenderOptions> m_genderOptions;
    QPointer<MultiOptions> m_multiOptions;
    QWidget* m_statusRow = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_reconnect = nullptr;
    QWidget* m_feedback = nullptr;
    FilledButton* m_primary = nullptr;
    // Below the primary button, in order: upper panels, answer actions up to "显示原文" (m_tail),
    // action panels, the skips, example panels, the report and the rest (m_tailEnd).
    QWidget* m_upperPanels = nullptr;
    QWidget* m_tail = nullptr;
    QWidget* m_actionPanels = nullptr;
    QWidget* m_tailSkips = nullptr;
    QWidget* m_examplePanels = nullptr;
    QWidget* m_tailEnd = nullptr;
    QPointer<CharacterKeyboard> m_keyboard;
};

} // namespace qv
