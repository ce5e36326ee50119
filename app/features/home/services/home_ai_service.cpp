/*
 * Passes the home question to the shared askAi with its own path and time limit.
 */
#include "features/home/services/home_ai_service.h"

#include <chrono>

namespace qv {

QCoro::Task<HomeAiAnswer> HomeAiService::ask(QString token, Json body)
{
    return askAi(QStringLiteral("/api/v1/examples/home-ai/ask"), std::move(token), std::move(body),
                 std::chrono::seconds(105));
}

} // namespace qv
