// The home dashboard and the study entry of the demo service: today's figures follow the card
// and dictation results the account has sent.
#include "demo_service.h"

#include "core/json.h"

#include <QDateTime>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;

FakeReply home(DemoAccount& account)
{
    Json data = Json::object();
    data["currentCourse"] = {{"name", "德语"}};
    // Counted from the moment of each request, so the expiry date moves along and the subscription
    // always has 180 days left.
    const QDateTime expires = QDateTime::currentDateTimeUtc().addDays(180);
    data["subscription"] = {{"active", true}, {"frozen", false},
                            {"expiresAt", toStd(expires.toString(Qt::ISODate))}};
    // This date follows Beijing time while the expiry above is in UTC, so the two can be on
    // different days: at 17:00 UTC the study date is already the next day.
    data["studyDate"] = toStd(beijingToday());
    // A study minute per card besides the dictation time.
    const qint64 seconds = account.learningSecondsToday + 60LL * (account.newCardsToday + account.reviewCardsToday);
    // With 120 seconds of dictation, 3 new cards and 2 review cards, learningSeconds is 120 + 60 *
    // 5 = 420. The recommended range is the same for every account.
    data["today"] = {{"newCards", account.newCardsToday},
                     {"reviewCards", account.reviewCardsToday},
                     {"learningSeconds", seconds},
                     {"recommendedCards", {{"min", 20}, {"max", 40}}}};
    return FakeReply::json({{"success", true}, {"data", data}});
}

const DemoRoutes homeRoutes([](DemoService& service) {
    service.signedInRoute("GET", QStringLiteral("/api/v1/home"),
                          [](const FakeRequest&, DemoAccount& account) { return home(account); });
    // Both figures are read from the account at each request, so a changed goal or a newly counted
    // dictation shows in the next reply.
    service.signedInRoute("GET", QStringLiteral("/api/v1/study/entry"), [](const FakeRequest&, DemoAccount& account) {
        return FakeReply::json({{"status", "success"},
                                {"numberOfSentenceDictationTasks", account.dictationToday},
                                {"dailyDictationTarget", account.dailyDictationGoal}});
    });
    // The count is fixed at 3: no cards are loaded and the account stays as it is.
    service.signedInRoute("POST", QStringLiteral("/api/v1/study/load-today-review-cards"),
                          [](const FakeRequest&, DemoAccount&) {
                              return FakeReply::json({{"status", "success"}, {"count", 3}});
                          });
    // Only acknowledges the request; its body is not read.
    service.signedInRoute("POST", QStringLiteral("/api/v1/article/media-review-load-ahead"),
                          [](const FakeRequest&, DemoAccount&) { return FakeReply::json({{"status", "success"}}); });
});

} // namespace

} // namespace qv::demo
