#pragma once

#include "core/json.h"
#include "features/study/page_tasks/services/media_review.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qv {

// What the media review page shows, and when its buttons work: the two lists, the busy span that
// load, open, open completed and postpone share, the error text and the toggles.
class MediaReviewState {
public:
    // Busy from the start: the first load starts at once.
    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    bool reversed() const { return m_reversed; }
    bool showsCompleted() const { return m_showCompleted; }
    const QList<Json>& due() const { return m_lists.due; }
    const QList<Json>& completed() const { return m_lists.completed; }

    // A step begins: busy, and the error text cleared.
    void begin();
    // A step ended: not busy.
    void end() { m_busy = false; }
    void fail(const QString& text) { m_error = text; }
    void setLists(media_review::Lists lists) { m_lists = std::move(lists); }

    void toggleReversed() { m_reversed = !m_reversed; }
    void toggleCompleted() { m_showCompleted = !m_showCompleted; }
    void toggleDates(const QString& taskKey);
    bool showsDates(const QString& taskKey) const { return m_shownDates.contains(taskKey); }

    // The due items in the order shown (last first while reversed).
    QList<Json> shownDue() const;
    bool canPostpone() const { return !m_busy && !m_lists.due.isEmpty(); }
    bool canReverse() const { return canPostpone(); }
    bool canToggleCompleted() const { return !m_busy; }
    // "进入下一项学习任务": when not busy, without an error and with nothing due.
    bool showsNext() const { return !m_busy && !m_error && m_lists.due.isEmpty(); }

    QString remainingText() const;
    QString completedText() const;
    static QString reviewCountText(const Json& item);
    static QString datesText(const Json& item);

private:
    bool m_busy = true;
    bool m_reversed = false;
    bool m_showCompleted = false;
    std::optional<QString> m_error;
    QSet<QString> m_shownDates;
    media_review::Lists m_lists;
};

} // namespace qv
