#pragma once

#include "features/study/page/models/study_task.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace qv {

// A "read_lecture" task: the left button opens the lecture page by ticket in the page viewer; the
// right one reports the lecture as studied, after which the study page fetches its exercises.
// Closing the lecture page does not finish the task.
class ReadLectureScreen : public QWidget {
    Q_OBJECT
public:
    ReadLectureScreen(std::shared_ptr<const ReadLectureTask> task, std::function<void()> onDone, QWidget* parent = nullptr);

    // Shows the lecture page until the learner closes it.
    QCoro::Task<void> open();
    // Reports the task as done and calls `onDone` (once).
    QCoro::Task<void> finish();

    bool isOpening() const { return m_opening; }
    bool isSaving() const { return m_saving; }
    QString errorText() const { return m_error; }

private:
    bool sessionCurrent() const;
    void setError(const QString& text);
    void refresh();

    std::shared_ptr<const ReadLectureTask> m_task;
    std::function<void()> m_onDone;
    const QString m_sessionToken;
    bool m_opening = false;
    bool m_saving = false;
    QString m_error;

    QPushButton* m_open = nullptr;
    QPushButton* m_finish = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace qv
