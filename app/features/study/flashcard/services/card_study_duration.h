#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The study-time counter of a card screen: active time per Beijing day, counted in steps of more
// than 20 s, with pauses of four minutes or more left out, reported under a record id chosen here.
// One serves a whole review batch; each new-card screen has its own.
class CardStudyDuration {
public:
    // Time sources: a monotonic stopwatch started with the counter, and the UTC wall clock.
    struct Clock {
        std::function<qint64()> elapsedMs;
        std::function<QDateTime()> utcNow;
    };
    static constexpr qint64 longestCountedGap = 240000; // a pause this long or longer is not counted
    static constexpr qint64 shortestCountedGap = 20001;

    CardStudyDuration();
    explicit CardStudyDuration(Clock clock);

    // What one counted step sends.
    struct Report {
        QString durationId;
        qint64 totalMilliseconds = 0;
    };

    qint64 now() const { return m_clock.elapsedMs(); }
    QDateTime utcNow() const { return m_clock.utcNow(); }

    // Closes the open span.
    void reset() { lastMark.reset(); }
    // A sign of activity on a screen that may count time now. Gives the report to send when the
    // step counts; `hasTaskId` false counts nothing.
    std::optional<Report> activity(bool hasTaskId);

    // Sends a report ("type" "review_flashcard" on review cards); never fails. A failure gives up
    // the record: the next step starts a new one from zero.
    static QCoro::Task<void> save(std::shared_ptr<CardStudyDuration> self, QString token, QString taskId,
                                  Report report, bool review);

    // The Beijing date (UTC + 8 h) of a UTC time, "yyyy-MM-dd".
    static QString beijingDay(const QDateTime& utc);

    std::optional<qint64> lastMark;
    bool saving = false;
    std::optional<QString> durationId;
    std::optional<QString> day;
    qint64 totalMilliseconds = 0;
    // When a probe of a review card of the batch last reached the service.
    std::optional<QDateTime> lastGoodProbe;

private:
    Clock m_clock;
};

// Whether a sign of activity on a card screen counts, keeps the span as it is, or closes it.
enum class DurationGate { hold, reset, count };
struct DurationGateInputs {
    bool reviewCard = false;
    bool probing = false;
    bool probeStarted = false;
    bool reachable = false;
    bool unhealthy = true;
    bool mounted = false;
    bool hasCard = false;
    bool sessionCurrent = false;
    bool applicationActive = false;
};
DurationGate durationGate(const DurationGateInputs& in);

} // namespace qv
