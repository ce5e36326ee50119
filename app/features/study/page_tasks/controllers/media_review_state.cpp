/*
 * Derives what the review page displays from the stored lists and toggles: the due items in their
 * chosen order, the counts and the dates of an item. Nothing derived is stored, so new lists show
 * up in the next call.
 */
#include "features/study/page_tasks/controllers/media_review_state.h"

#include <algorithm>

namespace qv {

void MediaReviewState::begin()
{
    m_busy = true;
    m_error.reset();
}

void MediaReviewState::toggleDates(const QString& taskKey)
{
    // QSet::remove returns false when the key was absent, so one call both tests and hides, and
    // the insert runs only for hidden dates.
    if (!m_shownDates.remove(taskKey))
        m_shownDates.insert(taskKey);
}

QList<Json> MediaReviewState::shownDue() const
{
    // Reverses a copy; the stored order stays as it was set.
    QList<Json> shown = m_lists.due;
    if (m_reversed)
        std::reverse(shown.begin(), shown.end());
    return shown;
}

QString MediaReviewState::remainingText() const
{
    return QStringLiteral("💪 加油！还剩下%1个精读和视听练习要复习。").arg(m_lists.due.size());
}

QString MediaReviewState::completedText() const
{
    return QStringLiteral("已完成 %1 个练习").arg(m_lists.completed.size());
}

QString MediaReviewState::reviewCountText(const Json& item)
{
    return QStringLiteral("已复习%1次").arg(media_review::previousDates(item).size());
}

QString MediaReviewState::datesText(const Json& item)
{
    const QStringList dates = media_review::previousDates(item);
    return dates.isEmpty() ? QStringLiteral("暂无复习记录") : dates.join(QStringLiteral("、"));
}

} // namespace qv
