/*
 * Turns signs of activity into a running study total and posts it. Each signal is measured against
 * the last mark: it opens a span, is held over, or adds its gap to the day's record. A returned
 * report is meant for the save step, which blocks further counting until it ends. The gate
 * function decides separately whether a signal may count at all.
 */
#include "features/study/flashcard/services/card_study_duration.h"

#include "core/config.h"
#include "core/network/http_client.h"
#include "features/study/page/services/study_save_queue.h"

#include <QElapsedTimer>

namespace qv {

namespace {

CardStudyDuration::Clock systemClock()
{
    // Shared, because the clock's functions can be copied and each copy must read the same running
    // stopwatch.
    auto stopwatch = std::make_shared<QElapsedTimer>();
    stopwatch->start();
    return {[stopwatch] { return stopwatch->elapsed(); }, [] { return QDateTime::currentDateTimeUtc(); }};
}

} // namespace

CardStudyDuration::CardStudyDuration()
    : m_clock(systemClock())
{
}

CardStudyDuration::CardStudyDuration(Clock clock)
    : m_clock(std::move(clock))
{
}

QString CardStudyDuration::beijingDay(const QDateTime& utc)
{
    // For example, 17:30 UTC on 1 May is 01:30 on 2 May there.
    return utc.toUTC().addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<CardStudyDuration::Report> CardStudyDuration::activity(bool hasTaskId)
{
    const qint64 mark = now();
    const QString today = beijingDay(utcNow());
    // A new day starts a new record; the span open across midnight is dropped, not split.
    if (day != today) {
        day = today;
        durationId.reset();
        totalMilliseconds = 0;
        lastMark.reset();
    }
    if (!lastMark) {
        lastMark = mark;
        return std::nullopt;
    }
    const qint64 gap = mark - *lastMark;
    if (gap >= longestCountedGap) {
        lastMark = mark;
        return std::nullopt;
    }
    // The mark stays, so short gaps add up: signals at 0, 8000, 16000 and 24000 ms count once, as
    // 24000. Time during a save is carried on in the same way until it reaches the long-pause
    // limit.
    if (gap < shortestCountedGap || saving)
        return std::nullopt;
    // Moved even without a task id, so that this time is not credited to a later task.
    lastMark = mark;
    if (!hasTaskId)
        return std::nullopt;
    if (!durationId)
        durationId = newOperationId(12);
    // The report carries the running total: steps of 24000 and 30000 ms send 24000, then 54000.
    totalMilliseconds += gap;
    return Report{*durationId, totalMilliseconds};
}

QCoro::Task<void> CardStudyDuration::save(std::shared_ptr<CardStudyDuration> self, QString token, QString taskId,
                                          Report report, bool review)
{
    self->saving = true;
    bool confirmed = false;
    try {
        Json body = {{"taskId", toStd(taskId)},
                     {"durationId", toStd(report.durationId)},
                     {"totalMilliseconds", report.totalMilliseconds}};
        if (review)
            body["type"] = "review_flashcard";
        RequestOptions options;
        options.receiveTimeout = config().flashcardScreen.durationReportTimeout;
        options.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
        const HttpResponse reply =
            co_await ApiClient::dio().post(QStringLiteral("/api/v1/study/new-card-duration"), body, options);
        const Json* object = reply.jsonObject();
        confirmed = object && jsonOptionalString(*object, "status") == QStringLiteral("success");
    } catch (...) {
        confirmed = false;
    }
    if (!confirmed) {
        // A day change during the request may already have cleared this record; its fields are
        // then left alone.
        if (self->durationId == report.durationId) {
            self->durationId.reset();
            self->totalMilliseconds = 0;
        }
        self->reset();
    }
    self->saving = false;
}

DurationGate durationGate(const DurationGateInputs& in)
{
    // A review batch's span stays open while the next card's first probe runs.
    if (in.reviewCard && in.probing && in.probeStarted && !in.reachable)
        return DurationGate::hold;
    const bool counts = in.mounted && in.hasCard && in.reachable && !in.unhealthy && in.sessionCurrent
        && in.applicationActive;
    return counts ? DurationGate::count : DurationGate::reset;
}

} // namespace qv
