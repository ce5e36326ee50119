/*
 * Talks to the service about media reviews and interprets its JSON. loadLists fetches and hands
 * the reply to readLists, which accepts it whole or throws; the small readers after it take
 * titles, keys and dates from single items and tolerate missing fields. A review counts as done
 * when its date has moved away from the one in the ticket reply, so a caller keeps dateOf of that
 * reply and passes it to isReviewDoneNow with each query. Queries that change or check something
 * throw when the id or the reply is unusable.
 */
#include "features/study/page_tasks/services/media_review.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "features/study/flashcard/controllers/flashcard_grading.h"

#include <QRegularExpression>

namespace qv::media_review {

namespace {

bool isSuccess(const Json& reply)
{
    return reply.is_object() && jsonOptionalString(reply, "status") == QStringLiteral("success");
}

// One item that is not an object rejects the whole list, so later readers can rely on every row
// being an object.
QList<Json> rows(const Json& reply, std::string_view key)
{
    const Json* list = jsonMember(reply, key);
    if (!list || !list->is_array())
        throw FormatError(QStringLiteral("Expected JSON list"));
    QList<Json> result;
    for (const Json& item : *list) {
        if (!item.is_object())
            throw FormatError(QStringLiteral("Expected JSON object"));
        result.append(item);
    }
    return result;
}

// A text comes back without JSON quotes, other values as their JSON: "ab" gives ab, 12 gives 12
// and null gives null.
QString textOf(const Json& value)
{
    return value.is_string() ? jsonString(value) : fromStd(value.dump());
}

} // namespace

Lists readLists(const Json& reply)
{
    // The status is checked before the lists, so a refused request is reported as not loaded and
    // not as a malformed list.
    if (!isSuccess(reply))
        throw FormatError(QStringLiteral("Media reviews not loaded"));
    return {rows(reply, "due"), rows(reply, "completed")};
}

QCoro::Task<Lists> loadLists(HttpClient& client)
{
    const HttpResponse reply = co_await client.get(listsPath);
    const Json* body = reply.jsonObject();
    if (!body)
        throw FormatError(QStringLiteral("Media reviews not loaded"));
    Lists lists = readLists(*body);
    co_return lists;
}

// A "watch_video" item with prefix "A " and name "B" gives "视听练习 - A B". A missing prefix or name
// adds nothing, but the " - " stays.
QString itemTitle(const Json& item)
{
    const bool video = jsonOptionalString(item, "type") == QStringLiteral("watch_video");
    return (video ? QStringLiteral("视听练习") : QStringLiteral("阅读练习")) + QStringLiteral(" - ")
        + jsonOptionalString(item, "prefix").value_or(QString()) + jsonOptionalString(item, "name").value_or(QString());
}

QString listTitle(const QString& title)
{
    // replace() changes the string in place, hence the copy of the const argument.
    QString shown = title;
    return shown.replace(QStringLiteral(" - "), QStringLiteral(" \u2013 "));
}

// An item without "taskId" gives an empty key, so such items all share one key.
QString taskKey(const Json& item)
{
    const Json* id = jsonMember(item, "taskId");
    return id ? textOf(*id) : QString();
}

QStringList previousDates(const Json& item)
{
    QStringList dates;
    const Json* list = jsonMember(item, "previousDates");
    if (list && list->is_array()) {
        for (const Json& date : *list)
            dates.append(textOf(date));
    }
    return dates;
}

bool hasValidMaterialId(const Json& item)
{
    // \A and \z tie the pattern to the whole text; with $ in place of \z, an id followed by a line
    // break would match too.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-fA-F0-9]{24}\\z"));
    const auto id = jsonOptionalString(item, "moduleElementId");
    return id && pattern.match(*id).hasMatch();
}

Json dateOf(const Json& reply)
{
    const Json* date = jsonMember(reply, "date");
    return date ? *date : Json();
}

// Dates are compared as JSON values, and a missing one counts as null. With ticket date "d1", a
// successful status holding "d1" means not done, while "d2" or no date means done. If neither
// reply has a date, null equals null and the review is not done.
bool isReviewDone(const Json& status, const Json& ticketDate)
{
    return isSuccess(status) && dateOf(status) != ticketDate;
}

QCoro::Task<bool> isReviewDoneNow(HttpClient& client, Json taskId, Json ticketDate)
{
    // Only texts and numbers can be ids: 42 is sent as the segment "42", while null, a list or an
    // object stops here before any request.
    const auto segment = taskId.is_string() || taskId.is_number() ? optionalPathSegment(textOf(taskId)) : std::nullopt;
    if (!segment)
        throw StateError(QStringLiteral("no review task id"));
    const HttpResponse reply = co_await client.get(statusPath + *segment);
    const Json* body = reply.jsonObject();
    // A reply that is not a JSON object means not done yet, so a polling caller can ask again.
    co_return body && isReviewDone(*body, ticketDate);
}

QCoro::Task<void> postpone(HttpClient& client, double hours)
{
    Json request = Json::object();
    request["hours"] = hours;
    const HttpResponse reply = co_await client.post(postponePath, std::move(request));
    const Json* body = reply.jsonObject();
    // A reply that arrives but lacks the "success" status is thrown as well, so returning normally
    // means that the service confirmed the postponement.
    if (!body || !isSuccess(*body))
        throw StateError(QStringLiteral("Media reviews not postponed"));
}

QUrl tutorialUrl(Tutorial tutorial)
{
    return explanationVideoUrl(tutorial == Tutorial::shadowing ? ExplanationVideo::shadowing : ExplanationVideo::translation);
}

} // namespace qv::media_review
