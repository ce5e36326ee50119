/*
 * Reads the ids and the review date out of a study task, builds the ticket body from the two ids,
 * and asks the service whether a practice is finished. The readers answer with nothing or false
 * for missing data, while the query throws when it has no usable id.
 */
#include "features/study/page_tasks/services/content_study.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "features/study/flashcard/controllers/flashcard_grading.h"
#include "features/study/common/models/study_json.h"
#include "features/study/page/models/study_task.h"

namespace qv::content_study {

// An empty id is treated like a missing one, so callers need a single check.
std::optional<QString> taskId(const StudyTask& task)
{
    const auto record = task.task();
    auto id = record ? record->id() : std::nullopt;
    if (id && id->isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> durationId(const StudyTask& task)
{
    const auto duration = object(task.value("duration"));
    return duration ? jsonOptionalString(*duration, "_id") : std::nullopt;
}

bool hasDueDate(const StudyTask& task)
{
    const auto record = task.task();
    const Json* date = record ? record->value("date") : nullptr;
    return date && !date->is_null();
}

Json ticketBody(const QString& taskId, const QString& durationId)
{
    return {{"taskId", toStd(taskId)}, {"durationId", toStd(durationId)}};
}

// Only the JSON value true counts: 1 or the text "true" gives false, and get<bool>() runs only
// after the type check.
bool isFinishedReply(const Json& reply)
{
    const Json* finished = jsonMember(reply, "finished");
    return finished && finished->is_boolean() && finished->get<bool>();
}

QCoro::Task<bool> isPracticeFinished(HttpClient& client, QString taskId)
{
    const auto segment = optionalPathSegment(taskId);
    if (!segment)
        throw StateError(QStringLiteral("no task id"));
    const HttpResponse reply = co_await client.get(QStringLiteral("/api/v1/article/completion/") + *segment);
    const Json* body = reply.jsonObject();
    // A reply that is not a JSON object reads as not finished instead of throwing.
    co_return body && isFinishedReply(*body);
}

} // namespace qv::content_study
