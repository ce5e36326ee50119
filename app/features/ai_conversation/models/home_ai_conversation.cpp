/*
 * Builds the request body for one question and tells when a conversation is full.
 */
#include "features/ai_conversation/models/home_ai_conversation.h"

namespace qv::homeAi {

bool isFull(const Json& messages)
{
    // Each question comes with its answer, so ten questions are 20 messages; anything but an array
    // counts as not full.
    return messages.is_array() && messages.size() >= size_t(2 * maxQuestions);
}

QString limitText()
{
    return QStringLiteral("本轮对话已达到10个问题，请开始新对话。");
}

Json request(const Json& messages, const QString& question, const QString& mode)
{
    // A copy, so the caller's conversation stays without the new question.
    Json outgoing = messages.is_array() ? messages : Json::array();
    outgoing.push_back({{"role", "user"}, {"content", toStd(question)}});
    return {{"messages", outgoing}, {"mode", toStd(mode)}};
}

QString openingTime(const QDateTime& local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("%1年%2月%3日 %4:%5")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace qv::homeAi
