/*
 * Fills the widget with the formal content screen for an article task, under the task's name or
 * "精读练习" when there is no task.
 */
#include "features/study/page_tasks/screens/read_article_screen.h"

#include "features/study/page_tasks/screens/formal_content_screen.h"

namespace qv {

ReadArticleScreen::ReadArticleScreen(std::shared_ptr<const ArticleStudyTask> task, std::function<void()> onDone,
                                     QWidget* parent)
    : QWidget(parent)
{
    // Read before the next line moves `task` away.
    const QString title = task ? task->name() : QStringLiteral("精读练习");
    m_content = FormalContentScreen::fillEntry(this, std::move(task), std::move(onDone), false, title);
}

} // namespace qv
