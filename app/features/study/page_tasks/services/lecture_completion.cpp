/*
 * Reports a lecture task as done and turns each outcome into an optional text. The two public
 * functions differ only in their path prefix; reportFinished awaits finishTask, which throws
 * unless the reply confirms success, and passes what was thrown to failureText. Callers therefore
 * test the result for a text instead of catching request errors.
 */
#include "features/study/page_tasks/services/lecture_completion.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"
#include "core/network/path_segment.h"
#include "features/study/flashcard/controllers/flashcard_grading.h"

namespace qv {

namespace {

const QString unconfirmed = QStringLiteral("任务完成记录暂未确认，请重试。");

// POSTs an empty object to `pathPrefix` and the task id; completes for a "success" reply only.
QCoro::Task<void> finishTask(HttpClient& client, QString pathPrefix, QString taskId)
{
    // The id is checked before anything is sent; one that cannot be a path segment ends in the
    // same fixed text as an unconfirmed reply.
    const auto segment = optionalPathSegment(taskId);
    if (!segment)
        throw StateError(unconfirmed);
    const HttpResponse reply = co_await client.post(pathPrefix + *segment, Json::object());
    const Json* body = reply.jsonObject();
    if (!body || jsonOptionalString(*body, "status") != QStringLiteral("success"))
        throw StateError(unconfirmed);
}

// The text shown for a failed report: the "msg" of a failed request's JSON reply, else the fixed text.
QString failureText(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind the exception pointer is found. Only a RequestError can
    // supply a "msg": a reply {"status":"error","msg":"x"} that arrives without a request error
    // makes finishTask throw StateError, so the fixed text is shown and not "x".
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        const Json* body = e.response() ? e.response()->jsonObject() : nullptr;
        if (const auto msg = body ? jsonOptionalString(*body, "msg") : std::nullopt)
            return *msg;
    } catch (...) {
    }
    return unconfirmed;
}

QCoro::Task<std::optional<QString>> reportFinished(HttpClient& client, QString pathPrefix, QString taskId)
{
    std::exception_ptr failure;
    try {
        co_await finishTask(client, std::move(pathPrefix), std::move(taskId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    co_return failureText(failure);
}

} // namespace

QCoro::Task<std::optional<QString>> finishLecture(HttpClient& client, QString taskId)
{
    // The task of reportFinished is handed on without awaiting it here. `taskId` moves into that
    // coroutine, but `client` stays a reference and must outlive the task.
    return reportFinished(client, QStringLiteral("/api/v1/study/finish-lecture/"), std::move(taskId));
}

QCoro::Task<std::optional<QString>> finishReadLecture(HttpClient& client, QString taskId)
{
    return reportFinished(client, QStringLiteral("/api/v1/study/finish-read-lecture/"), std::move(taskId));
}

} // namespace qv
