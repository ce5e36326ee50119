/*
 * Carries out the study entry's requests and turns the replies into plain values, throwing when a
 * reply is unfit. The requests do not call sync themselves, so a caller awaits it first, as
 * StudyEntryDialog does.
 */
#include "features/home/services/study_entry_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace {

// The result refers to JSON held by `response`, so the caller must keep the response alive while
// using it. Some callers want only the exception and ignore the result.
const Json& successBody(const HttpResponse& response)
{
    const Json* body = response.jsonObject();
    if (!body || jsonOptionalString(*body, "status") != QStringLiteral("success"))
        throw StateError(QStringLiteral("Invalid study entry response"));
    return *body;
}

// Drops the fraction towards zero, so 12.9 gives 12. The range is tested before the cast, because
// converting a double that does not fit into an int is undefined in C++.
int truncatedNumber(const Json& body, std::string_view key)
{
    const Json* value = jsonMember(body, key);
    if (!value || !value->is_number())
        throw TypeError(QStringLiteral("\"%1\" is not a number").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    const double number = std::trunc(value->get<double>());
    if (!std::isfinite(number) || std::fabs(number) > 2147483647.0)
        throw TypeError(QStringLiteral("a count out of range"));
    return int(number);
}

} // namespace

QCoro::Task<void> StudyEntryService::sync(std::shared_ptr<StudyQueueLifecycle> lifecycle, QString token)
{
    const StateError notSynced(QStringLiteral("学习记录尚未同步"));
    if (!lifecycle)
        throw notSynced;
    co_await lifecycle->ready();
    std::shared_ptr<StudySaveQueue> queue = lifecycle->queue();
    // The session can change during either wait, so the token is compared after ready() and again
    // after flush().
    if (!queue || token.isEmpty() || token != activeAuthToken())
        throw notSynced;
    const bool flushed = co_await queue->flush();
    if (!flushed || token != activeAuthToken())
        throw notSynced;
}

QCoro::Task<StudyEntryFigures> StudyEntryService::loadEntry()
{
    const HttpResponse response = co_await ApiClient::dio().get(QStringLiteral("/api/v1/study/entry"));
    const Json& body = successBody(response);
    StudyEntryFigures figures;
    figures.sentencesToday = truncatedNumber(body, "numberOfSentenceDictationTasks");
    figures.dailyTarget = truncatedNumber(body, "dailyDictationTarget");
    co_return figures;
}

QCoro::Task<QString> StudyEntryService::loadTodayReviewCards()
{
    const HttpResponse response =
        co_await ApiClient::dio().post(QStringLiteral("/api/v1/study/load-today-review-cards"), Json::object());
    const Json& body = successBody(response);
    const Json* count = jsonMember(body, "count");
    QString text;
    // A string is taken without its quotes, which dump() would keep; a number 5 becomes "5".
    // Without "count" the text stays empty and the call still succeeds.
    if (count && count->is_string())
        text = fromStd(count->get<std::string>());
    else if (count)
        text = fromStd(count->dump());
    co_return text;
}

QCoro::Task<void> StudyEntryService::saveDailyGoal(qint64 goal)
{
    Json body = Json::object();
    body["dailyGoal"] = goal;
    const HttpResponse response =
        co_await ApiClient::dio().post(QStringLiteral("/api/v1/study/sentence-dictation-daily-goal"), body);
    successBody(response);
}

QCoro::Task<void> StudyEntryService::loadMediaAhead()
{
    const HttpResponse response =
        co_await ApiClient::dio().post(QStringLiteral("/api/v1/article/media-review-load-ahead"));
    successBody(response);
}

// The pattern limits the form and the conversion limits the size: "+25" gives 25, "12.5" fails the
// pattern, "-30" and "19" fall below the minimum, and a number too long for qint64 clears `ok`.
std::optional<qint64> StudyEntryService::parseDailyGoal(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok || value < minDailyGoal || value > maxDailyGoal)
        return std::nullopt;
    return value;
}

} // namespace qv
