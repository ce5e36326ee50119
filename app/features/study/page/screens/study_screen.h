#pragma once

#include "features/study/page/controllers/study_dispatch.h"
#include "features/study/page/models/study_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qv {

class ProviderContainer;
class StudyAiSession;
class StudyCardAudioSession;

// The study page at "/study": shows the screen of each next task's kind (the review batch, the
// flashcard screen, the lecture screen, ...), the review-type-complete page, or the status page.
// Every finished task screen makes it fetch the next task. It owns, for one visit, the AI tutor's
// conversation, the card audio, the light or dark choice and the last card studied.
class StudyScreen : public QWidget {
    Q_OBJECT
public:
    // Without a container, the app's.
    explicit StudyScreen(QWidget* parent = nullptr, ProviderContainer* container = nullptr);

    // Builds the dictation screen of a task, given what asks for the next task with the task
    // shown; tests put a plain stand-in here to follow the page's own rules.
    using DictationScreenFactory = std::function<QWidget*(std::shared_ptr<const StudyTask> task,
                                                          std::function<void(std::shared_ptr<const StudyTask>)> next)>;
    void setDictationScreenFactory(DictationScreenFactory factory) { m_dictationFactory = std::move(factory); }
    ~StudyScreen() override;

    // The task screen shown (nullptr on the status and review-type-complete pages).
    QWidget* taskScreen() const { return m_taskScreen; }
    // The page shown: a task screen, the status page or the review-type-complete page.
    QWidget* page() const { return m_page; }
    StudyPageKind pageKind() const { return m_kind; }
    bool dark() const { return m_dark; }

private:
    DictationScreenFactory m_dictationFactory;
    void rebuild();
    void showPage(QWidget* page, StudyPageKind kind, QWidget* taskScreen);
    // Every page but the review-type-complete page has an app bar of its own.
    static bool hasOwnBar(StudyPageKind kind);
    QWidget* statusPage(const StudyDispatch& dispatch);
    QWidget* reviewTypeCompletePage();
    QWidget* taskScreenFor(const StudyDispatch& dispatch);
    QCoro::Task<void> pickReviewType();
    void refresh();
    void refreshDictation(std::shared_ptr<const StudyTask> task);
    void rememberCard(const QString& cardId);
    std::optional<QString> previousCard() const;
    std::function<void()> resumeDictation();

    ProviderContainer* m_container;
    StudyAiSession* m_ai;
    StudyCardAudioSession* m_audio;
    QVBoxLayout* m_layout;
    QWidget* m_bar = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_taskScreen;
    StudyPageKind m_kind = StudyPageKind::status;
    std::shared_ptr<const StudyTask> m_shownTask;
    QString m_dictationToken; // the session token the dictation screen shown belongs to
    bool m_dark = false;
    std::shared_ptr<const StudyTask> m_heldDictation;
    QString m_heldDictationToken;
    std::optional<QString> m_previousCardId;
    QString m_previousCardToken;
};

} // namespace qv
