#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

class StudyQueueLifecycle;

// The figures of the study entry: dictation sentences done today and the daily limit.
struct StudyEntryFigures {
    int sentencesToday = 0;
    int dailyTarget = 0;
};

// The requests of the study-entry dialog. Each one first makes sure that every card result kept
// on the device has reached the service (`sync`); each fails when the reply's "status" is not
// "success" (the service's texts are not shown).
class StudyEntryService {
public:
    // The largest limit the service accepts (2^53 − 1).
    static constexpr qint64 maxDailyGoal = 9007199254740991LL;
    static constexpr qint64 minDailyGoal = 20;

    // Waits for the lifecycle, then flushes its queue (up to the flush time); fails with a
    // StateError "学习记录尚未同步" without a queue, when the queue is not empty in time, or when
    // the session token is no longer `token`.
    static QCoro::Task<void> sync(std::shared_ptr<StudyQueueLifecycle> lifecycle, QString token);

    // GET "/api/v1/study/entry".
    static QCoro::Task<StudyEntryFigures> loadEntry();
    // POST "/api/v1/study/load-today-review-cards" with {}: the reply's "count" as text.
    static QCoro::Task<QString> loadTodayReviewCards();
    // POST "/api/v1/study/sentence-dictation-daily-goal" with {"dailyGoal": goal}.
    static QCoro::Task<void> saveDailyGoal(qint64 goal);
    // POST "/api/v1/article/media-review-load-ahead" without a body.
    static QCoro::Task<void> loadMediaAhead();

    // The limit typed into the field: a whole number from 20 to 2^53 − 1 (blanks around it
    // allowed), or nothing.
    static std::optional<qint64> parseDailyGoal(const QString& text);
};

} // namespace qv
