#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

namespace qv {

struct AiAnswer {
    QString answer;
    std::optional<int> remaining;
};

// The session token in the secure store; the StateError "请先登录。" without one.
QCoro::Task<QString> storedSessionToken();

// One question to the service's AI: POST `path` with `body`, bound to the session `token` (sent
// only while it is current, with it as the bearer, redirects not followed, `receiveTimeout` for the
// answer). "AI未返回回答，请重试。" without "status" = "success" and a non-blank "answer".
QCoro::Task<AiAnswer> askAi(QString path, QString token, Json body, std::chrono::milliseconds receiveTimeout);

// The answer in the service's `reply` object (null when the reply is no object): the StateError
// "AI未返回回答，请重试。" without "status" = "success" and a non-blank "answer".
AiAnswer aiAnswerFromReply(const Json* reply);

// The error line of a failed question: the reply's "message", the app's own text, else
// "请求失败，请重试。".
QString aiFailureText(const std::exception_ptr& error);

} // namespace qv
