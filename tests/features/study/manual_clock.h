#pragma once

#include "features/study/flashcard/services/card_study_duration.h"

#include <QDateTime>

namespace qv::testing {

// A clock the test moves by hand: the study-time counter's stopwatch and the UTC wall clock
// advance together.
struct ManualClock {
    qint64 elapsed = 0;
    QDateTime utc = QDateTime(QDate(2026, 12, 26), QTime(9, 0), Qt::UTC);

    CardStudyDuration::Clock clock()
    {
        return {[this] { return elapsed; }, [this] { return utc; }};
    }
    void advance(qint64 ms)
    {
        elapsed += ms;
        utc = utc.addMSecs(ms);
    }
    void at(qint64 ms) { advance(ms - elapsed); }
};

} // namespace qv::testing
