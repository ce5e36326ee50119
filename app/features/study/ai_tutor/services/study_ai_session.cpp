/*
 * Keeps the tutor's busy, unseen and open-dialog state in step, reporting each change through one
 * signal until disposal.
 */
#include "features/study/ai_tutor/services/study_ai_session.h"

namespace qv {

void StudyAiSession::notifyChanged()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void StudyAiSession::settled()
{
    busy = false;
    unseen = openDialogs == 0;
    notifyChanged();
}

void StudyAiSession::dialogOpened()
{
    ++openDialogs;
    unseen = false;
    notifyChanged();
}

void StudyAiSession::dialogClosed()
{
    // An unmatched close leaves the count at 0, not -1.
    openDialogs = qMax(0, openDialogs - 1);
    notifyChanged();
}

void StudyAiSession::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(this, &StudyAiSession::changed, nullptr, nullptr);
}

} // namespace qv
