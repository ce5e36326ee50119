#include "features/home/services/home_ai_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"

#include <chrono>

namespace qv {

namespace {

const QString kNoAnswer = QStringLiteral("AI未返回回答，请重试。");
const QString kFailed = QStringLiteral("请求失败，请重试。");

} // namespace

QCoro::Task<HomeAiAnswer> HomeAiService::ask(QString token, Json body)
{
    RequestOptions options;
    options.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    options.expectedAiToken = token;
    options.followRedirects = false;
    options.receiveTimeout = std::chrono::seconds(105);
    const HttpResponse response =
        co_await ApiClient::dio().post(QStringLiteral("/api/v1/examples/home-ai/ask"), std::move(body), options);
    const Json* reply = response.jsonObject();
    const auto answer = reply ? jsonOptionalString(*reply, "answer") : std::nullopt;
    if (!reply || jsonOptionalString(*reply, "status") != QStringLiteral("success") || !answer
        || answer->trimmed().isEmpty())
        throw StateError(kNoAnswer);
    HomeAiAnswer result{*answer, std::nullopt};
    if (const Json* remaining = jsonMember(*reply, "remaining"); remaining && remaining->is_number_integer())
        result.remaining = int(remaining->get<qint64>());
    co_return result;
}

QString HomeAiService::failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& failure) {
        if (failure.response()) {
            if (const Json* body = failure.response()->jsonObject()) {
                const Json* message = jsonMember(*body, "message");
                if (message && message->is_string())
                    return fromStd(message->get<std::string>());
                if (message && !message->is_null())
                    return fromStd(message->dump());
            }
        }
    } catch (const AppError& own) {
        return own.text();
    } catch (...) {
    }
    return kFailed;
}

} // namespace qv
