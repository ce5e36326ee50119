/*
 * Reports a lecture task as finished and turns a failure of that report into display text, with
 * one shared message for both an unexpected reply and a failure without its own text.
 */
#include "features/study/services/lecture_completion.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"

#include <QUrl>

namespace qv {

namespace {

const QString unconfirmed = QStringLiteral("任务完成记录暂未确认，请重试。");

} // namespace

QCoro::Task<void> finishLecture(HttpClient& client, QString taskId)
{
    if (taskId.isEmpty() || taskId == QLatin1String(".") || taskId == QLatin1String(".."))
        throw StateError(unconfirmed);
    // Encoding keeps the id in one segment: "a/b" becomes "a%2Fb". Dots are not encoded, hence the
    // separate check above.
    const QString path = QStringLiteral("/api/v1/study/finish-lecture/") + QString::fromUtf8(QUrl::toPercentEncoding(taskId));
    const HttpResponse reply = co_await client.post(path, Json::object());
    const Json* body = reply.jsonObject();
    if (!body || jsonOptionalString(*body, "status") != QStringLiteral("success"))
        throw StateError(unconfirmed);
}

QString lectureCompletionErrorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing recovers the exception's type; `error` must not be null. A StateError ends in
        // the catch-all.
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        const Json* body = e.response() ? e.response()->jsonObject() : nullptr;
        if (const auto msg = body ? jsonOptionalString(*body, "msg") : std::nullopt)
            return *msg;
    } catch (...) {
    }
    return unconfirmed;
}

} // namespace qv
