/*
 * Fills the widget with the content that FormalContentScreen::fillEntry picks for a video task.
 */
#include "features/study/page_tasks/screens/watch_video_screen.h"

#include "features/study/page_tasks/screens/formal_content_screen.h"

namespace qv {

WatchVideoScreen::WatchVideoScreen(std::shared_ptr<const VideoStudyTask> task, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
{
    // The title is settled before `task` is moved below; a missing task, document or name gives
    // "视听练习".
    const auto doc = task ? task->doc() : std::nullopt;
    const QString title = (doc ? doc->name() : std::nullopt).value_or(QStringLiteral("视听练习"));
    m_content = FormalContentScreen::fillEntry(this, std::move(task), std::move(onDone), true, title);
}

} // namespace qv
