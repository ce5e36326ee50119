#pragma once

#include "features/study/dictation/controllers/dictation_keys.h"
#include "features/study/dictation/controllers/sentence_dictation_controller.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;

namespace qv {

class DictationAnswerField;
class DictationCharacterKeys;
class DictationClip;
class DictationSentence;
class SentenceDictationTask;
class StudyService;

// The screen of a sentence dictation task: the learner hears the looped clip of the current
// sentence, types it and submits; a right answer or the learner's request reveals the sentence with
// the difference, the sentence and its translation; next saves the result and asks the study page
// for the next task. The study page keeps one screen per session token and hands it each further
// dictation task with `setTask`.
class SentenceDictationPreview : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // The light (false) or dark (true) choice changed.
        std::function<void(bool dark)> onDark;
        // Asks the study page for the next task (after a saved sentence or a saved daily goal).
        std::function<void()> onNext;
        // Leaves dictation for this visit.
        std::function<void()> onSkip;
    };

    SentenceDictationPreview(std::shared_ptr<const SentenceDictationTask> task, bool dark, Callbacks callbacks,
                             QWidget* parent = nullptr);
    ~SentenceDictationPreview() override;

    // The next dictation task of the same session; the task shown already changes nothing.
    void setTask(std::shared_ptr<const SentenceDictationTask> task);
    const std::shared_ptr<const SentenceDictationTask>& task() const { return m_task; }

    bool isDark() const { return m_dark; }
    bool isSaving() const { return m_saving; }
    const QString& status() const { return m_status; }
    SentenceDictationController* controller() const { return m_controller; }
    DictationClip* clip() const { return m_clip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The frame, the day counts and the daily goal (sentence_dictation_preview.cpp).
    void buildUi();
    void refresh();
    // The colours and the narrow or wide layout (sentence_dictation_look.cpp).
    void applyStyle();
    void applyWidth();
    // The clip row, the speed and the buttons beside it (sentence_dictation_clip_controls.cpp).
    void buildClipControls(QBoxLayout* body);
    void refreshClipControls();
    void showSpeed(double speed);
    // The answer field, the character keys, checking and the revealed sentence
    // (sentence_dictation_answer.cpp).
    void buildAnswerArea(QBoxLayout* body);
    void refreshAnswer(const DictationSentence& sentence);
    void refreshFeedback();
    void setStatus(const QString& text);
    void start(SentenceDictationController* controller);

    void submit();
    void reveal();
    void loadTranslation();
    QCoro::Task<void> fetchTranslation();
    QCoro::Task<void> next(bool tooEasy);
    QCoro::Task<void> loadDictationKeyboardSettings();
    QCoro::Task<void> saveGoal();
    QCoro::Task<void> confirmTooEasy();
    QCoro::Task<void> openOriginal();
    void toggleAudio();
    void adjust(bool start);
    void goBack();
    void toggleDark();
    void insertKey(const QString& key);

    dictation_keys::ScreenState keyState() const;
    bool playShortcut(QObject* watched, QKeyEvent* event);
    bool answerKey(QKeyEvent* event);
    void perform(dictation_keys::Action action);
    bool isOnTop() const;
    bool isTextField(const QWidget* widget) const;
    qint64 elapsedMilliseconds() const;
    bool holdsSentence(SentenceDictationController* controller, const std::shared_ptr<const void>& sentence) const;
    std::shared_ptr<const void> currentSentenceKey() const;

    std::shared_ptr<const SentenceDictationTask> m_task;
    Callbacks m_callbacks;
    std::unique_ptr<StudyService> m_service;
    QPointer<SentenceDictationController> m_controller;
    DictationClip* m_clip = nullptr;

    bool m_dark = false;
    bool m_showKeyboard = false;
    bool m_saving = false;
    bool m_openingOriginal = false;
    bool m_tooEasyRunning = false;
    bool m_translationLoading = false;
    bool m_narrow = false;
    bool m_widthApplied = false;
    int m_translationGeneration = 0;
    QString m_status;
    std::optional<QString> m_revealedAnswer;
    std::optional<QString> m_translation;
    QElapsedTimer m_stopwatch;
    std::optional<qint64> m_stoppedAt;
    QPointer<QWidget> m_dialog;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_darkButton = nullptr;
    QFrame* m_card = nullptr;
    QLabel* m_counts = nullptr;
    QLineEdit* m_goal = nullptr;
    QPushButton* m_saveGoalButton = nullptr;
    QLabel* m_endNotice = nullptr;
    QWidget* m_sentenceBody = nullptr;
    QLabel* m_kind = nullptr;
    QLabel* m_arabicBox = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_playButton = nullptr;
    QPushButton* m_endButton = nullptr;
    QBoxLayout* m_controlsLayout = nullptr;
    QBoxLayout* m_actionsLayout = nullptr;
    QPushButton* m_skipButton = nullptr;
    QSlider* m_speedSlider = nullptr;
    QPushButton* m_speedButton = nullptr;
    QPushButton* m_originalButton = nullptr;
    QLabel* m_extras = nullptr;
    QLabel* m_audioError = nullptr;
    DictationAnswerField* m_answer = nullptr;
    DictationCharacterKeys* m_keys = nullptr;
    QPushButton* m_submitButton = nullptr;
    QPushButton* m_revealButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_tooEasyButton = nullptr;
    QWidget* m_revealedPart = nullptr;
    QLabel* m_feedback = nullptr;
    QLabel* m_sentence = nullptr;
    QLabel* m_translationLine = nullptr;
    QLabel* m_statusLine = nullptr;
    std::optional<QString> m_feedbackFor;
};

} // namespace qv
