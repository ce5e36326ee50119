#pragma once

#include "features/study/page/models/study_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace qv {

class PagePoll;

// A reading or video practice done on a content page of the service: the start button opens the
// page by ticket in the page viewer; while it is the top page, the service is asked every 2 s
// whether the practice is finished, and the page is closed when it is. After the page has closed,
// a practice not yet seen finished is asked about once more; a finished one calls `onDone` once.
class FormalContentScreen : public QWidget {
    Q_OBJECT
public:
    FormalContentScreen(std::shared_ptr<const StudyTask> task, std::function<void()> onDone, bool video, QString title,
                        QWidget* parent = nullptr);

    // Fills `entry` (a widget without a layout) with the screen of a reading or video practice task:
    // the media review for one with a due date (a review of earlier practice), else a
    // FormalContentScreen. Returns that screen.
    static QWidget* fillEntry(QWidget* entry, std::shared_ptr<const StudyTask> task, std::function<void()> onDone,
                              bool video, QString title);

    QCoro::Task<void> open();

    bool isOpening() const { return m_opening; }
    bool isFinished() const { return m_finished; }
    QString errorText() const { return m_error; }
    PagePoll* poll() const { return m_poll; }

private:
    bool sessionCurrent() const;
    // Mounted, the session unchanged and the content page the top page of its navigator.
    bool mayActOnPage() const;
    void pollDone();
    void refresh();

    std::shared_ptr<const StudyTask> m_task;
    std::function<void()> m_onDone;
    const bool m_video;
    const QString m_title;
    const QString m_sessionToken;
    bool m_opening = false;
    bool m_finished = false;
    QString m_error;
    QPointer<QWidget> m_contentPage;
    PagePoll* m_poll = nullptr;

    QPushButton* m_start = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace qv
