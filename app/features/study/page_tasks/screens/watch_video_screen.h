#pragma once

#include "features/study/page/models/study_task.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace qv {

// A "watch_video" task: the video practice (FormalContentScreen), or the media review when the
// task is a review with a due date.
class WatchVideoScreen : public QWidget {
    Q_OBJECT
public:
    WatchVideoScreen(std::shared_ptr<const VideoStudyTask> task, std::function<void()> onDone, QWidget* parent = nullptr);

    // The FormalContentScreen or MediaReviewScreen shown.
    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
};

} // namespace qv
