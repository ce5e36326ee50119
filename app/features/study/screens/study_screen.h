#pragma once

#include "features/study/models/study_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CardStudyDuration;
class ProviderContainer;
class StudyAiSession;
class StudyCardAudioSession;

// The study page at "/study": shows the flashcard screen for the next new-card or review task, and
// the kind of any other task. Every finished card screen makes it fetch the next task.
class StudyScreen : public QWidget {
    Q_OBJECT
public:
    // Without a container, the app's.
    explicit StudyScreen(QWidget* parent = nullptr, ProviderContainer* container = nullptr);
    ~StudyScreen() override;

    // The task screen shown (a card screen), or nullptr.
    QWidget* taskScreen() const { return m_taskScreen; }

private:
    void showTask(const std::shared_ptr<const StudyTask>& task);
    // Shows a task's screen in place of the one before (which goes).
    void showScreen(QWidget* screen);
    void showText(const QString& text, bool retry);
    void refresh();
    void rememberCard(const QString& cardId);
    std::optional<QString> previousCard() const;

    ProviderContainer* m_container;
    StudyAiSession* m_ai;
    StudyCardAudioSession* m_audio;
    std::shared_ptr<CardStudyDuration> m_reviewDuration;
    std::shared_ptr<const StudyTask> m_shown;
    QPointer<QWidget> m_taskScreen;
    QVBoxLayout* m_layout;
    QLabel* m_text;
    QPushButton* m_retry;
    bool m_dark = false;
    std::optional<QString> m_previousCardId;
    QString m_previousCardToken;
};

} // namespace qv
