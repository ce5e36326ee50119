// The classroom of the demo service: yesterday's ranking, the level progress and 45 days of
// figures made up around today; the intensity and the current course are kept per account while
// the service runs. Also the course page's ticket, the home AI assistant (a fixed explanation, 30
// questions a day) and the home teacher question: three free questions a day, then paid ones (the catalogue and the course page are fixed files,
// data/routes/classroom.json).
#include "demo_service.h"

#include "core/json.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>

#include <cmath>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;

// The two question counts start from the values here, whereas stateOf fills the intensity and the
// course from the sample file.
struct ClassroomState {
    int intensity = 0;
    QString courseId;
    int freeQuestions = 3;
    int assistantQuestions = 30;
};

QHash<const DemoAccount*, ClassroomState>& states()
{
    static QHash<const DemoAccount*, ClassroomState> all;
    return all;
}

// Uses the sample only when the account has no state yet, and then picks the first course, so the
// sample must list at least one. The key is the account's address, which has to stay the same
// while the service runs.
ClassroomState& stateOf(const Json& sample, const DemoAccount& account)
{
    auto& all = states();
    auto found = all.find(&account);
    if (found == all.end()) {
        ClassroomState state;
        state.intensity = sample.at("intensity").get<int>();
        state.courseId = fromStd(sample.at("courses").at(0).at("_id").get<std::string>());
        found = all.insert(&account, state);
    }
    return *found;
}

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("MM-dd"));
}

// Daily figures that look like a learner's: a weekly rhythm with a slow rise.
Json figures(const QDate& today)
{
    Json history = Json::array();
    // Counts back from 44 days ago to yesterday; today isn't part of the history. The variable day
    // runs the other way, from 0 for the oldest entry to 43, so that the figures rise over time.
    for (int i = 44; i >= 1; --i) {
        const int day = 44 - i;
        // The sine gives the rhythm and day the slow rise: day 0 gives 60, and day 6 gives 60 + 22
        // + 6 = 88.
        const int oldCards = 60 + int(25 * std::sin(day / 3.0)) + day;
        // Every seventh day has no new cards, the first being day 6. The other days lie between 15
        // and 25.
        const int newCards = (day % 7 == 6) ? 0 : 15 + (day * 7) % 11;
        history.push_back({{"date", toStd(dayText(today.addDays(-i)))}, {"oldCards", oldCards}, {"newCards", newCards}});
    }
    Json future = Json::array();
    // Begins with today, where the history stops at yesterday. The exponential lets the load fall
    // off: 70 at i = 0, and 40 + 11 + 3 = 54 at i = 12.
    for (int i = 0; i < 45; ++i)
        future.push_back({{"date", toStd(dayText(today.addDays(i)))}, {"value", 40 + int(30 * std::exp(-i / 12.0)) + (i * 13) % 9}});
    Json week = Json::array();
    for (int i = 7; i >= 1; --i)
        week.push_back({{"date", toStd(dayText(today.addDays(-i)))}, {"value", 35 + (i * 17) % 40}});
    Json ideal = Json::array();
    // Nineteen monthly points from 0 to 100 percent. The exponent 0.8 makes the curve climb faster
    // at first: month 9 gives 57.4 rather than 50. Multiplying and dividing by 10 around the
    // rounding keeps one decimal.
    for (int month = 0; month <= 18; ++month)
        ideal.push_back({{"date", toStd(today.addMonths(month).toString(QStringLiteral("yyyy-MM")))},
                         {"value", std::round(100.0 * std::pow(month / 18.0, 0.8) * 10) / 10}});
    return {{"history", history}, {"future", future}, {"week", week}, {"ideal", ideal}};
}

FakeReply classroom(const DemoService& service, DemoAccount& account)
{
    // A fresh copy of the sample for this reply, onto which the account's intensity and course and
    // then the computed figures are written.
    Json data = service.data().json(QStringLiteral("classroom/classroom.json"));
    ClassroomState& state = stateOf(data, account);
    data["intensity"] = state.intensity;
    for (const Json& course : data.at("courses")) {
        if (fromStd(course.at("_id").get<std::string>()) == state.courseId)
            data["course"] = course;
    }
    // A course other than the first one has not been started yet.
    data["newStudent"] = state.courseId != fromStd(data.at("courses").at(0).at("_id").get<std::string>());
    // The day changes at midnight in Beijing, whatever the time zone of the machine.
    const QDate today = QDate::fromString(beijingToday(), Qt::ISODate);
    const Json days = figures(today);
    // Each list from figures() goes in under its own name and replaces a sample value with the
    // same name.
    for (const auto& [key, rows] : days.items())
        data[key] = rows;
    return FakeReply::json({{"success", true}, {"data", data}});
}

FakeReply badRequest(const char* message)
{
    return FakeReply::json({{"success", false}, {"message", message}}, 400);
}

FakeReply report(const DemoService& service, const FakeRequest& request, DemoAccount& account)
{
    const auto body = tryParseJson(request.body);
    if (!body || !body->is_object())
        return badRequest("请求无效");
    const auto kind = jsonOptionalString(*body, "report_type");
    const auto message = jsonOptionalString(*body, "message");
    const Json* paid = jsonMember(*body, "confirmPaid");
    // The payment flag must be sent as a boolean with every report, even when free questions are
    // left or the kind isn't a question.
    if (!kind || !message || message->trimmed().isEmpty() || !paid || !paid->is_boolean())
        return badRequest("请求无效");
    // Passing a temporary is fine here: stateOf copies what it needs, and the reference it returns
    // points into the stored states.
    ClassroomState& state = stateOf(service.data().json(QStringLiteral("classroom/classroom.json")), account);
    if (*kind == QLatin1String("question")) {
        // After three free questions the count is 0. A fourth with "confirmPaid" false gets 402;
        // with true it goes through and the count stays 0.
        if (state.freeQuestions > 0)
            --state.freeQuestions;
        else if (!paid->get<bool>())
            return FakeReply::json({{"status", "error"}, {"message", "免费提问次数已用完，请确认使用提问余额。"}}, 402);
    }
    return FakeReply::json({{"status", "success"}, {"email", account.user.value("email", "")}});
}

FakeReply assistant(const DemoService& service, const FakeRequest& request, DemoAccount& account)
{
    const auto body = tryParseJson(request.body);
    const Json* messages = body ? jsonMember(*body, "messages") : nullptr;
    // A conversation has 1 to 19 messages. It is checked before the quota, so a refused one
    // doesn't cost a question.
    if (!messages || !messages->is_array() || messages->empty() || messages->size() > 19)
        return FakeReply::json({{"status", "error"}, {"message", "对话无效，请开始新对话。"}}, 400);
    ClassroomState& state = stateOf(service.data().json(QStringLiteral("classroom/classroom.json")), account);
    if (state.assistantQuestions <= 0)
        return FakeReply::json({{"status", "error"}, {"message", "今日提问次数已用完，请明天再来。"}}, 429);
    // Lowered before the reply is built, so "remaining" already includes this question: the first
    // answer of an account reports 29.
    --state.assistantQuestions;
    // A missing mode compares unequal to "deep" and so gets the quick answer.
    const bool deep = jsonOptionalString(*body, "mode") == QStringLiteral("deep");
    const std::string answer = deep
        ? "这是演示服务的“深度思考”回答。\n\n学习外语时，建议每天坚持复习记忆卡片，并结合听写和跟读练习；遇到语法问题时，先找出句子的主干，再分析各个成分的格和变位。"
        : "这是演示服务的快速回答：多听、多读、多复习，每天坚持一点点就会有进步。";
    return FakeReply::json({{"status", "success"}, {"answer", answer}, {"remaining", state.assistantQuestions}});
}

const DemoRoutes classroomRoutes([](DemoService& service) {
    DemoService* s = &service;
    service.signedInRoute("POST", QStringLiteral("/api/v1/examples/home-ai/ask"),
                          [s](const FakeRequest& request, DemoAccount& account) { return assistant(*s, request, account); });
    service.signedInRoute("POST", QStringLiteral("/api/v1/course-catalog/ticket"), [](const FakeRequest& request,
                                                                                        DemoAccount&) {
        const auto body = tryParseJson(request.body);
        if (!body || !jsonOptionalString(*body, "courseId"))
            return badRequest("课程无效");
        QString ticket;
        // Each round adds 64 random bits as 16 hex digits, making a ticket of 64 characters.
        // Padding with zeros keeps that length when a number is small.
        for (int i = 0; i < 4; ++i)
            ticket += QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        return FakeReply::json({{"success", true}, {"ticket", toStd(ticket)}});
    });
    service.signedInRoute("GET", QStringLiteral("/api/v1/examples/home-ai/quota"), [s](const FakeRequest&,
                                                                                         DemoAccount& account) {
        const ClassroomState& state = stateOf(s->data().json(QStringLiteral("classroom/classroom.json")), account);
        // This is the count of free teacher questions that report() lowers. The assistant's own
        // count is sent along with its answers.
        return FakeReply::json({{"status", "success"}, {"remaining", state.freeQuestions}});
    });
    service.signedInRoute("POST", QStringLiteral("/api/v1/examples/home-ai/report"),
                          [s](const FakeRequest& request, DemoAccount& account) { return report(*s, request, account); });
    service.signedInRoute("GET", QStringLiteral("/api/v1/classroom"),
                          [s](const FakeRequest&, DemoAccount& account) { return classroom(*s, account); });
    service.signedInRoute("POST", QStringLiteral("/api/v1/classroom/intensity"), [s](const FakeRequest& request,
                                                                                      DemoAccount& account) {
        const auto body = tryParseJson(request.body);
        const Json* value = body ? jsonMember(*body, "intensity") : nullptr;
        // The type is tested before the value is read as an int. Accepted are 50, 60 and so on up
        // to 100; 65 fails on the remainder.
        if (!value || !value->is_number_integer() || value->get<int>() < 50 || value->get<int>() > 100
            || value->get<int>() % 10 != 0)
            return badRequest("学习强度无效");
        stateOf(s->data().json(QStringLiteral("classroom/classroom.json")), account).intensity = value->get<int>();
        return FakeReply::json({{"success", true}});
    });
    service.signedInRoute("POST", QStringLiteral("/api/v1/classroom/switch-course"), [s](const FakeRequest& request,
                                                                                          DemoAccount& account) {
        const auto body = tryParseJson(request.body);
        const auto id = body ? jsonOptionalString(*body, "courseId") : std::nullopt;
        const Json sample = s->data().json(QStringLiteral("classroom/classroom.json"));
        for (const Json& course : sample.at("courses")) {
            // Only a course from the sample can be chosen. A missing id matches none, so it ends
            // in the same refusal as an unknown one, with the state unchanged.
            if (id && fromStd(course.at("_id").get<std::string>()) == *id) {
                stateOf(sample, account).courseId = *id;
                return FakeReply::json({{"success", true}});
            }
        }
        return badRequest("未加入该课程");
    });
});

} // namespace

} // namespace qv::demo
