#include "demo_service.h"

#include <QSet>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// The cards of upcoming review tasks, for the ids asked for (at most 50), newest first as a
// real reply may list them: the client serves them in the order of its own upcoming tasks.
FakeReply prefetchReviewCards(const DemoService& service, const FakeRequest& request)
{
    const auto body = tryParseJson(request.body);
    const Json* ids = body && body->is_object() ? jsonMember(*body, "taskIds") : nullptr;
    if (!ids || !ids->is_array() || ids->size() > 50)
        return FakeReply::json({{"status", "error"}, {"code", "INVALID_TASK_IDS"}, {"msg", "复习任务无效。"}}, 422);
    QSet<QString> wanted;
    for (const Json& id : *ids) {
        if (id.is_string())
            wanted.insert(fromStd(id.get<std::string>()));
    }
    Json cards = Json::array();
    const Json all = service.data().json(QStringLiteral("review/prefetch_cards.json"));
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (wanted.contains(jsonOptionalString(*it, "taskId").value_or(QString())))
            cards.push_back(*it);
    }
    return FakeReply::json({{"status", "success"}, {"cards", cards}});
}

const DemoRoutes reviewRoutes([](DemoService& s) {
    s.signedInRoute("POST", QStringLiteral("/api/v1/study/prefetch-review-cards"),
                    [&s](const FakeRequest& request, DemoAccount&) { return prefetchReviewCards(s, request); });
});

} // namespace
} // namespace qv::demo
