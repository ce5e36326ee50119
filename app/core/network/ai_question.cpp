/*
 * Puts one question to the service's AI and turns the outcome into an answer or an error line. The
 * token from storedSessionToken() goes into askAi(), which posts through the shared client and has
 * aiAnswerFromReply() check the JSON. Failures travel as exceptions, which aiFailureText() turns
 * into text.
 */
#include "core/network/ai_question.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/storage/token_storage.h"

namespace qv {

QCoro::Task<QString> storedSessionToken()
{
    const std::optional<QString> token = co_await TokenStorage().getToken();
    if (!token || token->isEmpty())
        throw StateError(QStringLiteral("请先登录。"));
    QString value = *token;
    co_return value;
}

QCoro::Task<AiAnswer> askAi(QString path, QString token, Json body, std::chrono::milliseconds receiveTimeout)
{
    RequestOptions options;
    options.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    // The client's request hook compares this with the active token and refuses before sending if
    // they differ.
    options.expectedAiToken = token;
    options.followRedirects = false;
    // A value above the configured receive time-out also moves the request to the long-transfer
    // connection pool.
    options.receiveTimeout = receiveTimeout;
    const HttpResponse response = co_await ApiClient::dio().post(path, std::move(body), options);
    AiAnswer result = aiAnswerFromReply(response.jsonObject());
    co_return result;
}

AiAnswer aiAnswerFromReply(const Json* reply)
{
    const auto answer = reply ? jsonOptionalString(*reply, "answer") : std::nullopt;
    if (!reply || jsonOptionalString(*reply, "status") != QStringLiteral("success") || !answer
        || answer->trimmed().isEmpty())
        throw StateError(QStringLiteral("AI未返回回答，请重试。"));
    // Trimming served only the blank test: the answer keeps its outer whitespace.
    AiAnswer result{*answer, std::nullopt};
    // A missing or non-integer count, such as "3" or 2.5, leaves `remaining` empty without failing
    // the answer.
    if (const Json* remaining = jsonMember(*reply, "remaining"); remaining && remaining->is_number_integer())
        result.remaining = int(remaining->get<qint64>());
    return result;
}

QString aiFailureText(const std::exception_ptr& error)
{
    try {
        // Rethrowing recovers the exception's type; `error` must not be null.
        std::rethrow_exception(error);
    } catch (const RequestError& failure) {
        if (failure.response()) {
            if (const Json* body = failure.response()->jsonObject()) {
                const Json* message = jsonMember(*body, "message");
                if (message && message->is_string())
                    return fromStd(message->get<std::string>());
                // A message of 42 is shown as "42"; null falls through to the general line.
                if (message && !message->is_null())
                    return fromStd(message->dump());
            }
        }
    } catch (const AppError& own) {
        return own.text();
    } catch (...) {
    }
    return QStringLiteral("请求失败，请重试。");
}

} // namespace qv
