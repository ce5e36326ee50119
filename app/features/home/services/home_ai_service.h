#pragma once

#include "core/json.h"
#include "core/network/ai_question.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace qv {

using HomeAiAnswer = AiAnswer;

// The home AI assistant's question to the service's AI tutor.
class HomeAiService {
public:
    // POST "/api/v1/examples/home-ai/ask" with `body`, bound to the session `token` (sent only while
    // it is current, redirects not followed, 105 s for the answer). "AI未返回回答，请重试。" without
    // "status" = "success" and a non-blank "answer".
    static QCoro::Task<HomeAiAnswer> ask(QString token, Json body);
    // The error line of a failed question.
    static QString failureText(const std::exception_ptr& error) { return aiFailureText(error); }
};

} // namespace qv
