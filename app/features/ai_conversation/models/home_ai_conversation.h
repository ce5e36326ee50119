#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

namespace qv {

// The home AI assistant's conversation: complete exchanges of {"role", "content"} messages.
namespace homeAi {

inline constexpr int maxQuestions = 10;
inline constexpr int maxQuestionLength = 2000;

// The conversation holds its ten questions (with their answers): no further question is asked.
bool isFull(const Json& messages);
QString limitText();

// The body of one question: the conversation so far, the question, and "fast" or "deep".
Json request(const Json& messages, const QString& question, const QString& mode);

// "2025年3月7日 9:05"
QString openingTime(const QDateTime& local);

} // namespace homeAi

} // namespace qv
