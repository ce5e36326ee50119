#pragma once

#include "core/json.h"
#include "features/study/page_tasks/controllers/media_review_state.h"
#include "features/study/page_tasks/services/media_review.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CircularProgressIndicator;
class PagePoll;

// The reading and video practices due for review: opens a due review by ticket in the page viewer
// and closes it once a status query shows the review done; opens the material of a completed
// practice; postpones all due reviews; and, with nothing due, leads on through `onDone`
// ("进入下一项学习任务"). Load, open, open completed and postpone run one at a time.
class MediaReviewScreen : public QWidget {
    Q_OBJECT
public:
    explicit MediaReviewScreen(std::function<void()> onDone, QWidget* parent = nullptr, bool dark = false);

    QCoro::Task<void> load();
    // A due item's review page, until it is closed; then the lists load again.
    QCoro::Task<void> open(Json item);
    // A completed item's material page.
    QCoro::Task<void> openCompleted(Json item);
    // Asks for the hours in the postpone dialog; after "确定推迟" postpones and loads again.
    QCoro::Task<void> postpone();

    const MediaReviewState& state() const { return m_state; }
    PagePoll* poll() const { return m_poll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Mounted, and the session noted at the start still the active one.
    bool active() const;
    bool mayActOnPage() const;
    enum class PageOutcome { failed, notShown, closed };
    // Loads the lists inside the busy span of the step that runs.
    QCoro::Task<void> loadLists();
    // A page by ticket until it is closed; a review page is polled for its status meanwhile.
    QCoro::Task<PageOutcome> showPage(QString ticketPath, Json body, QString title, bool review);
    // The page can be closed: it was pushed above another page of its navigator.
    bool canClose() const;
    void openTutorial(media_review::Tutorial tutorial);
    void render();
    QWidget* entry(const Json& item, int number, bool due);

    std::function<void()> m_onDone;
    const bool m_dark;
    const QString m_sessionToken;
    MediaReviewState m_state;
    bool m_started = false;
    PagePoll* m_poll = nullptr;
    QPointer<QWidget> m_reviewPage;
    Json m_reviewTaskId;
    Json m_ticketDate;

    QAbstractButton* m_back = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_remaining = nullptr;
    QPushButton* m_postpone = nullptr;
    QPushButton* m_completedToggle = nullptr;
    QPushButton* m_reverse = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_lists = nullptr;
    QVBoxLayout* m_listsLayout = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace qv
