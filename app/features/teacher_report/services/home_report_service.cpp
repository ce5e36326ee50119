/*
 * Carries out the two requests of the question dialogs as coroutines. Each awaits the stored
 * token, sends it as a Bearer header and checks the JSON reply before using it. A caller therefore
 * gets a usable value or an exception.
 */
#include "features/teacher_report/services/home_report_service.h"

#include "core/errors.h"
#include "core/network/ai_question.h"
#include "core/network/http_client.h"

namespace qv {

QCoro::Task<QString> HomeReportService::storedToken()
{
    return storedSessionToken();
}

QCoro::Task<int> HomeReportService::quota(QString path)
{
    const QString token = co_await storedToken();
    RequestOptions options;
    options.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    const HttpResponse response = co_await ApiClient::dio().get(path, options);
    const Json* body = response.jsonObject();
    const Json* remaining = body ? jsonMember(*body, "remaining") : nullptr;
    // The type is tested before the value is read, and the range in 64 bits before the narrowing
    // to int below: 5000000000 is refused, not truncated.
    if (!remaining || !remaining->is_number_integer() || remaining->get<qint64>() < 0
        || remaining->get<qint64>() > 1000000)
        throw FormatError(QStringLiteral("Invalid quota"));
    const int count = int(remaining->get<qint64>());
    co_return count;
}

QCoro::Task<std::optional<QString>> HomeReportService::submit(QString path, QString sessionToken, Json body)
{
    const QString token = co_await storedToken();
    RequestOptions options;
    options.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    // The request goes out only under the session the dialog was opened in, so that a question
    // agreed to be paid is never charged to another account.
    options.expectedAiToken = sessionToken;
    const HttpResponse response = co_await ApiClient::dio().post(path, body, options);
    const Json* reply = response.jsonObject();
    if (!reply || jsonOptionalString(*reply, "status") != QStringLiteral("success"))
        throw StateError(QStringLiteral("提交失败，请重试。"));
    std::optional<QString> email;
    // A value that is not a string is kept as its JSON text, so 12 becomes "12". A blank string
    // yields a present but empty address, which homeReport::thanks treats like none.
    if (const Json* value = jsonMember(*reply, "email"); value && !value->is_null())
        email = (value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump())).trimmed();
    co_return email;
}

} // namespace qv
