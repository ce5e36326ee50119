/*
 * Answers the study-time reports of the card screens. A body must pass the id check and then the
 * checks of its other fields; a failure at any point gives the same 422 reply. The accepted total
 * is not stored or added to the account, and the reply only repeats the record id.
 */
#include "demo_service.h"

#include <QRegularExpression>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// The study-time record id: 24 lower-case hexadecimal characters.
bool isDurationId(const Json& body)
{
    // The anchors make the pattern cover the whole string; a closing $ would also let a trailing
    // newline through.
    static const QRegularExpression id(QStringLiteral("\\A[0-9a-f]{24}\\z"));
    const Json* value = jsonMember(body, "durationId");
    return value && value->is_string() && id.match(fromStd(value->get<std::string>())).hasMatch();
}

FakeReply invalidDuration()
{
    return FakeReply::json({{"status", "error"}, {"code", "INVALID_DURATION"}, {"msg", "学习时长记录无效。"}}, 422);
}

void installFlashcardRoutes(DemoService& service)
{
    // Study time of the card screens: the client sends the growing total of one record each time.
    service.signedInRoute(
        "POST", QStringLiteral("/api/v1/study/new-card-duration"), [](const FakeRequest& request, DemoAccount&) {
            const auto body = tryParseJson(request.body);
            if (!body || !body->is_object() || !isDurationId(*body))
                return invalidDuration();
            const Json* task = jsonMember(*body, "taskId");
            const Json* total = jsonMember(*body, "totalMilliseconds");
            const Json* type = jsonMember(*body, "type");
            // The type tests come before the value is read, because reading a number from another
            // JSON type throws. A total of 0 passes, while -1, 5.0 and "5" do not. The type may be
            // left out, but if present it must be "review_flashcard".
            if (!task || !task->is_string() || !total || !total->is_number_integer() || total->get<qint64>() < 0
                || (type && *type != "review_flashcard"))
                return invalidDuration();
            return FakeReply::json({{"status", "success"}, {"durationId", (*body)["durationId"]}});
        });
}

const DemoRoutes flashcardRoutes(&installFlashcardRoutes);

} // namespace
} // namespace qv::demo
