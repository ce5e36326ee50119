// The service's pages of the signed-in user, opened by ticket: the ticket endpoints and the pages
// they open (a sample lecture), and the completion of a watched teaching video.
#include "demo_service.h"

#include "core/json.h"

#include <QFile>
#include <QRandomGenerator>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// 64 lower-case hexadecimal characters.
QString newTicket()
{
    QString ticket;
    for (int i = 0; i < 4; ++i)
        ticket += QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return ticket;
}

FakeReply htmlPage(const QString& file)
{
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly))
        return FakeReply::error(404, QStringLiteral("Not found"));
    return FakeReply::text(page.readAll(), 200, "text/html; charset=utf-8");
}

// A ticket request names its page by ids in a JSON object: each one a non-empty text.
bool namesPage(const FakeRequest& request, std::initializer_list<const char*> keys)
{
    const auto body = tryParseJson(request.body);
    if (!body || !body->is_object())
        return false;
    for (const char* key : keys) {
        const auto value = jsonOptionalString(*body, key);
        if (!value || value->isEmpty())
            return false;
    }
    return true;
}

} // namespace

void installPageRoutes(DemoService& demo)
{
    const QString pages = demo.dataDirectory() + QStringLiteral("/pages/");
    demo.signedInRoute("POST", QStringLiteral("/api/v1/lecture/ticket"), [](const FakeRequest& r, DemoAccount&) {
        if (!namesPage(r, {"taskId"}))
            return FakeReply::json({{"status", "error"}, {"msg", "缺少任务编号。"}}, 400);
        return FakeReply::json({{"status", "success"}, {"ticket", toStd(newTicket())}});
    });
    // The ticket travels in the fragment, which never reaches the service: the page itself is public.
    demo.route("GET", QStringLiteral("/api/v1/lecture/open"), [pages](const FakeRequest&) {
        return htmlPage(pages + QStringLiteral("lecture.html"));
    });
    demo.route("GET", QStringLiteral("/api/v1/lecture/open/practice"), [pages](const FakeRequest&) {
        return htmlPage(pages + QStringLiteral("lecture_practice.html"));
    });
    demo.signedInRoute("POST", test::PathMatch::pattern(QStringLiteral("/api/v1/study/finish-lecture/([^/]+)")),
                       [](const FakeRequest& r, DemoAccount&) {
                           return FakeReply::json({{"status", "success"}, {"taskId", toStd(r.captures.value(1))}});
                       });
}

} // namespace qv::demo
