#pragma once

#include "features/study/page/models/study_task.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace qv {

// A task whose own screen is not part of this client yet: its kind and title, and "完成", which
// goes on to the next task.
class StudyTaskPlaceholder : public QWidget {
    Q_OBJECT
public:
    StudyTaskPlaceholder(std::shared_ptr<const StudyTask> task, std::function<void(std::shared_ptr<const StudyTask>)> done,
                         QWidget* parent = nullptr);

    // The next task of the same kind, in the same screen.
    void setTask(std::shared_ptr<const StudyTask> task);
    const std::shared_ptr<const StudyTask>& task() const { return m_task; }

    // The kind's name and the task's title.
    static QString kindLabel(const StudyTask& task);
    static QString title(const StudyTask& task);

private:
    std::shared_ptr<const StudyTask> m_task;
    std::function<void(std::shared_ptr<const StudyTask>)> m_done;
    QLabel* m_kind = nullptr;
    QLabel* m_title = nullptr;
};

} // namespace qv
