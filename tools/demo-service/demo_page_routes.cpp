// The service's pages of the signed-in user, opened by ticket: the lecture's ticket endpoint and
// the completion of a watched teaching video. The pages themselves (the ticket travels in the
// fragment, which never reaches the service) are fixed replies in data/routes/pages.json.
#include "demo_service.h"

#include "core/json.h"


namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// A ticket request names its page by the task's id, a non-empty text.
bool namesTask(const FakeRequest& request)
{
    const auto body = tryParseJson(request.body);
    const auto taskId = body && body->is_object() ? jsonOptionalString(*body, "taskId") : std::nullopt;
    return taskId && !taskId->isEmpty();
}

const DemoRoutes pageRoutes([](DemoService& demo) {
    demo.signedInRoute("POST", QStringLiteral("/api/v1/lecture/ticket"), [](const FakeRequest& r, DemoAccount&) {
        if (!namesTask(r))
            return FakeReply::json({{"status", "error"}, {"msg", "缺少任务编号。"}}, 400);
        return FakeReply::json({{"status", "success"}, {"ticket", toStd(newTicket())}});
    });
    demo.signedInRoute("POST", test::PathMatch::pattern(QStringLiteral("/api/v1/study/finish-lecture/([^/]+)")),
                       [](const FakeRequest& r, DemoAccount&) {
                           return FakeReply::json({{"status", "success"}, {"taskId", toStd(r.captures.value(1))}});
                       });
});

} // namespace

} // namespace qv::demo
