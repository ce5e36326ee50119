// The skips and the review management of the flashcard screen: the two "do not ask again" flags of
// the card skips, the skip of every card of an English word, and postponing the due reviews of a
// card type.
#include "demo_service.h"

#include <QHash>
#include <QRegularExpression>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Both flags start as false, which is also what an account that has never changed its settings is
// told.
struct SkipFlags {
    bool postpone42 = false; // "dontAskSkipAgain42"
    bool mastered = false;   // "dontAskSkipAgain"
};

// Per account, kept while the service runs.
QHash<QString, SkipFlags>& skipFlags()
{
    static QHash<QString, SkipFlags> flags;
    return flags;
}

// Refusals on these routes use status 422, with a code beside the text, and the text is in "msg"
// rather than "message".
FakeReply invalid(const QString& code, const QString& message)
{
    return FakeReply::json({{"status", "error"}, {"code", toStd(code)}, {"msg", toStd(message)}}, 422);
}

FakeReply settingsReply(const DemoAccount& account)
{
    // value() gives default flags for an unknown account without storing an entry, so reading the
    // settings changes nothing.
    const SkipFlags flags = skipFlags().value(account.email);
    return FakeReply::json(
        {{"status", "success"}, {"dontAskSkipAgain42", flags.postpone42}, {"dontAskSkipAgain", flags.mastered}});
}

// Takes the possibly null result of jsonMember directly, so callers needn't test it first. Only
// lower-case hex digits pass.
bool isObjectId(const Json* value)
{
    // The anchors cover the whole string; "$" in place of "\z" would also accept a trailing
    // newline.
    static const QRegularExpression id(QStringLiteral("\\A[0-9a-f]{24}\\z"));
    return value && value->is_string() && id.match(fromStd(value->get<std::string>())).hasMatch();
}

// Accepts a quarter hour, half an hour, or whole hours from 1 to 12. Null and non-numbers are
// refused.
bool isPostponeHours(const Json* value)
{
    if (!value || !value->is_number())
        return false;
    const double hours = value->get<double>();
    // 0.25 and 0.5 are exact in binary, so comparing with == is reliable. The cast drops the
    // fraction: 1.5 becomes 1 and is refused, while 3.0 stays 3 and passes.
    return hours == 0.25 || hours == 0.5 || (hours >= 1 && hours <= 12 && hours == double(qint64(hours)));
}

const DemoRoutes cardSkipRoutes([](DemoService& service) {
    service.signedInRoute("GET", QStringLiteral("/api/v1/study/skip-settings"),
                          [](const FakeRequest&, DemoAccount& account) { return settingsReply(account); });
    service.signedInRoute("POST", QStringLiteral("/api/v1/study/skip-settings"), [](const FakeRequest& request, DemoAccount& account) {
        const auto body = tryParseJson(request.body);
        const auto action = body && body->is_object() ? jsonOptionalString(*body, "action") : std::nullopt;
        const Json* value = body && body->is_object() ? jsonMember(*body, "value") : nullptr;
        // The action is limited to the two known names here, which is why the assignment below can
        // treat anything other than "postpone42" as "mastered".
        if (!action || (*action != QLatin1String("postpone42") && *action != QLatin1String("mastered")) || !value
            || !value->is_boolean())
            return invalid(QStringLiteral("INVALID_SETTING"), QStringLiteral("跳过设置无效。"));
        // The entry is created only once the request has been found valid. The conditional below
        // yields a reference to one of the fields, so the other flag keeps its value, and the
        // reply shows both.
        SkipFlags& flags = skipFlags()[account.email];
        (*action == QLatin1String("postpone42") ? flags.postpone42 : flags.mastered) = value->get<bool>();
        return settingsReply(account);
    });
    service.signedInRoute("POST", QStringLiteral("/api/v1/study/skip-word-cards"), [](const FakeRequest& request, DemoAccount&) {
        const auto body = tryParseJson(request.body);
        const Json* task = body && body->is_object() ? jsonMember(*body, "taskId") : nullptr;
        const Json* card = body && body->is_object() ? jsonMember(*body, "cardId") : nullptr;
        // The task id may be any string, but the card id must have the form of an object id.
        if (!task || !task->is_string() || !isObjectId(card))
            return invalid(QStringLiteral("INVALID_CARD"), QStringLiteral("卡片无效。"));
        // A fixed count: no cards are looked up and nothing is stored, so the same request gives
        // the same reply each time.
        return FakeReply::json({{"status", "success"}, {"saved", true}, {"skippedCards", 3}});
    });
    service.signedInRoute("POST", QStringLiteral("/api/v1/study/postpone-review-cards"), [](const FakeRequest& request, DemoAccount&) {
        const auto body = tryParseJson(request.body);
        const bool object = body && body->is_object();
        const Json* type = object ? jsonMember(*body, "type") : nullptr;
        const Json* all = object ? jsonMember(*body, "all") : nullptr;
        // Without an object body, type is null and the condition is already true, so the reply is
        // the 422 one. A valid request changes no state.
        if (!type || !type->is_string() || !isPostponeHours(object ? jsonMember(*body, "hour") : nullptr) || !all
            || !all->is_boolean())
            return invalid(QStringLiteral("INVALID_POSTPONE"), QStringLiteral("推迟设置无效。"));
        return FakeReply::json({{"status", "success"}});
    });
});

} // namespace
} // namespace qv::demo
