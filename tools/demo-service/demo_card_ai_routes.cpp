// The card AI tutor of the demo service: canned Markdown answers (a table, a list, code, and a
// script that the app must drop), the daily question count and the private notes saved from it.
#include "demo_service.h"

#include "core/json.h"

#include <QHash>

#include <memory>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;

// Counted per account e-mail; also the base of the "remaining" figure.
constexpr int kDailyQuestions = 30;

// Checks the conversation before touching the count, so that an invalid request does not use up a
// question.
FakeReply ask(const DemoService& service, const FakeRequest& request, QHash<QString, int>& asked, const DemoAccount& account)
{
    const auto body = tryParseJson(request.body);
    const Json* messages = body ? jsonMember(*body, "messages") : nullptr;
    // An odd number of messages fits a chat that alternates and ends with a question; 19 allows
    // ten questions with nine answers between them. Roles are not checked.
    if (!body || !jsonOptionalString(*body, "flashcard") || !messages || !messages->is_array() || messages->empty()
        || messages->size() % 2 == 0 || messages->size() > 19)
        return FakeReply::json({{"status", "error"}, {"message", "对话无效，请开始新对话。"}}, 400);
    // A reference into the hash, created as 0 for a new e-mail, so the increment below is kept.
    // The 30th question still gets an answer, with 0 remaining; the 31st gets 429.
    int& count = asked[account.email];
    if (count >= kDailyQuestions)
        return FakeReply::json({{"status", "error"}, {"message", "今日提问次数已用完，请明天再来。"}}, 429);
    ++count;
    // Any other mode, or none, counts as "fast".
    const std::string mode = jsonOptionalString(*body, "mode") == QStringLiteral("deep") ? "deep" : "fast";
    const Json canned = service.data().json(QStringLiteral("card_ai/answers.json"));
    return FakeReply::json(
        {{"status", "success"}, {"answer", canned.at("answers").at(mode)}, {"remaining", kDailyQuestions - count}});
}

// Takes an even number of messages, which fits complete pairs of question and answer. The note is
// only checked and confirmed, not stored.
FakeReply saveNote(const FakeRequest& request)
{
    const auto body = tryParseJson(request.body);
    const Json* messages = body ? jsonMember(*body, "messages") : nullptr;
    if (!body || !jsonOptionalString(*body, "flashcard") || !messages || !messages->is_array() || messages->empty()
        || messages->size() % 2 != 0)
        return FakeReply::json({{"status", "error"}, {"message", "笔记无效"}}, 400);
    return FakeReply::json({{"status", "success"}});
}

// The counts are shared with the handler because it runs long after this function has returned.
// The service is held by plain pointer and must outlive its routes.
const DemoRoutes cardAiRoutes([](DemoService& service) {
    DemoService* s = &service;
    auto asked = std::make_shared<QHash<QString, int>>();
    service.signedInRoute("POST", QStringLiteral("/api/v1/examples/ai/ask"),
                          [s, asked](const FakeRequest& request, DemoAccount& account) {
                              return ask(*s, request, *asked, account);
                          });
    service.signedInRoute("POST", QStringLiteral("/api/v1/examples/reports/ai-note"),
                          [](const FakeRequest& request, DemoAccount&) { return saveNote(request); });
});

} // namespace

} // namespace qv::demo
