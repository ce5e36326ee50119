// The learning records (every section, enough rows for two pages of the lists), the study
// durations of the last 70 days and a few payments. Resets and restores are kept per account for
// as long as the service runs.
#include "demo_service.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Rows per list: more than one page of 100.
constexpr int kRows = 130;

// The changes of one account. The rows are built anew for each request and these are laid over
// them, so a change shows at the next load.
struct RecordsState {
    // One set serves the words, phrases and other cards, as their ids differ by the kind at the
    // front.
    QSet<QString> resetCards;
    QHash<QString, QString> restored; // sentence id -> next review day
};

// Keyed by the e-mail as the account holds it; operator[] makes an empty state at the first
// access.
QHash<QString, RecordsState>& states()
{
    static QHash<QString, RecordsState> all;
    return all;
}

// Four hex digits for the kind and twenty for the number, 24 in all: kind 1 and n = 26 give
// "0001", then eighteen zeros and "1a". The same row gets the same id in each request, which is
// what lets a stored reset or restore find it again. Each list needs a kind of its own.
QString hexId(int kind, int n)
{
    return QStringLiteral("%1%2").arg(kind, 4, 16, QLatin1Char('0')).arg(n, 20, 16, QLatin1Char('0'));
}

// The calendar day at UTC+8, whatever the machine's zone: at 17:00 UTC it is already the next day.
QDate beijingDay()
{
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date();
}

QString dayText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// A member of body named "status" would replace the one set here.
Json success(Json body)
{
    Json reply{{"status", "success"}};
    for (auto& [key, value] : body.items())
        reply[key] = value;
    return reply;
}

// Titles repeat with a running number, so that the lists are long enough to page.
Json titled(const Json& titles, const char* key, int kind)
{
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i) {
        const std::string base = titles.at(std::size_t(i) % titles.size()).get<std::string>();
        rows.push_back({{key, i < int(titles.size()) ? base : base + " (" + std::to_string(i / titles.size() + 1) + ")"},
                        {"moduleElementId", toStd(hexId(kind, i))}});
    }
    return rows;
}

// Builds the rows from the samples in turn and applies the account's resets. title and idKey name
// the members to fill, which differ between the lists. The samples must not be empty.
Json cards(const Json& samples, const char* title, const char* idKey, int kind, const RecordsState& state)
{
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i) {
        Json row = samples.at(std::size_t(i) % samples.size());
        if (i >= int(samples.size()))
            row[title] = row[title].get<std::string>() + std::to_string(i / samples.size() + 1);
        const QString id = hexId(kind, i);
        row[idKey] = toStd(id);
        if (state.resetCards.contains(id)) {
            // A reset card loses all its scores; another card keeps the sample's "percentage", if
            // it has one.
            row["percentages"] = Json::object();
            row["percentage"] = 0;
        } else {
            // Scores from 0 to 0.99, spread by the row number and stable between requests: row 3
            // gives 0.11 and "0.59". One is a number and the other a text, so the client meets
            // both forms.
            row["percentages"] = {{"m1", (i * 37 % 100) / 100.0}, {"m2", toStd(QString::number((i * 53 % 100) / 100.0))}};
        }
        // Only the words carry a recording, and every third one has an empty address. The words
        // route relies on this member being there in each of its rows.
        if (kind == 3)
            row["audioFileOfficial"] = i % 3 == 2 ? "" : "/media/demo-dictation.wav";
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// A const at namespace scope is local to its file, so the name does not clash although it stands
// outside the unnamed namespace.
const DemoRoutes routes([](DemoService& s) {
    // Copied into the handlers, since this local ends with the function. It refers to the service,
    // which must outlive them, and asks for the file at each request.
    const auto records = [&s] { return s.data().json(QStringLiteral("records/records.json")); };
    const QString base = QStringLiteral("/api/v1/learning-records/");

    s.signedInRoute("GET", base + QStringLiteral("summary"), [records](const FakeRequest&, DemoAccount&) {
        return FakeReply::json(success({{"empty", false}, {"createdAt", records().at("createdAt")},
                                        {"today", toStd(dayText(beijingDay()))}}));
    });
    s.signedInRoute("GET", base + QStringLiteral("articles"), [records](const FakeRequest&, DemoAccount&) {
        return FakeReply::json(success({{"articles", titled(records().at("articles"), "title", 1)}}));
    });
    s.signedInRoute("GET", base + QStringLiteral("videos"), [records](const FakeRequest&, DemoAccount&) {
        return FakeReply::json(success({{"videos", titled(records().at("videos"), "name", 2)}}));
    });
    s.signedInRoute("GET", base + QStringLiteral("lectures"), [records](const FakeRequest&, DemoAccount&) {
        return FakeReply::json(success({{"lectures", titled(records().at("lectures"), "name", 6)}}));
    });
    s.signedInRoute("GET", base + QStringLiteral("words"), [records](const FakeRequest&, DemoAccount& a) {
        const Json data = records();
        const RecordsState& state = states()[a.email];
        Json words = cards(data.at("words"), "word", "id", 3, state);
        // Puts the data file's audio address in place of the one that cards set; the words without
        // a recording stay without.
        for (Json& word : words)
            if (!word["audioFileOfficial"].get<std::string>().empty())
                word["audioFileOfficial"] = data.at("audio");
        return FakeReply::json(success({{"words", words},
                                        {"phrases", cards(data.at("phrases"), "phrase", "id", 4, state)},
                                        {"otherCards", cards(data.at("otherCards"), "question", "_id", 5, state)}}));
    });
    s.signedInRoute("GET", base + QStringLiteral("sentences"), [records](const FakeRequest&, DemoAccount& a) {
        const Json data = records();
        const Json samples = data.at("sentences");
        const RecordsState& state = states()[a.email];
        Json rows = Json::array();
        for (int i = 0; i < kRows * 2; ++i) {
            Json row = samples.at(std::size_t(i) % samples.size());
            const QString id = hexId(7, i);
            // Odd rows have ended and even ones are still in review; a restored row counts as in
            // review again.
            const bool ended = i % 2 == 1 && !state.restored.contains(id);
            row["id"] = toStd(id);
            row["ended"] = ended;
            // Rows 1, 5, 9 and so on were mastered and can be restored; rows 3, 7, 11 and so on
            // were ended by hand and cannot.
            row["reason"] = ended ? (i % 4 == 1 ? "已掌握" : "手动结束") : "";
            row["restorable"] = ended && i % 4 == 1;
            // The date stored by a restore wins; otherwise the row falls one to nine days after
            // today.
            row["date"] = toStd(state.restored.value(id, dayText(beijingDay().addDays(i % 9 + 1))));
            row["audio"] = data.at("audio");
            row["start"] = 0.2;
            row["end"] = 1.6;
            rows.push_back(row);
        }
        return FakeReply::json(success({{"rows", rows}}));
    });
    s.signedInRoute("GET", base + QStringLiteral("durations"), [](const FakeRequest&, DemoAccount&) {
        const QDate today = beijingDay();
        Json durations = Json::array();
        Json dates = Json::array();
        Json olds = Json::array();
        Json news = Json::array();
        // From the oldest day to today, so the lists come out in date order. The three card lists
        // get one entry per studied day and must stay equally long, as they belong together by
        // position.
        for (int i = 69; i >= 0; --i) {
            const QDate day = today.addDays(-i);
            // Leaves out 11 of the 70 days, so 59 are sent; a client has to cope with gaps.
            if (i % 6 == 5)
                continue; // a day off now and then
            const int seconds = 600 + (i * 977) % 3600;
            // The length is a number for odd i and a text for even i, so both forms reach the
            // client: yesterday is 1577, today is "600".
            durations.push_back({{"_id", {{"createdAt", toStd(dayText(day))}}},
                                 {"length", i % 2 ? Json(seconds) : Json(std::to_string(seconds))}});
            // Card counts are dated the morning after, in UTC.
            dates.push_back(toStd(dayText(day.addDays(1)) + QStringLiteral("T00:00:00.000Z")));
            olds.push_back(20 + (i * 13) % 60);
            news.push_back(5 + (i * 7) % 20);
        }
        return FakeReply::json(success({{"durations", durations},
                                        {"progress",
                                         {{"numberOfCardsDates", dates},
                                          {"numbersOfOldCardsDaily", olds},
                                          {"numbersOfNewCardsDaily", news}}}}));
    });
    s.signedInRoute("POST", base + QStringLiteral("reset"), [](const FakeRequest& r, DemoAccount& a) {
        const Json body = r.json();
        const Json* id = jsonMember(body, "id");
        if (!id || !id->is_string())
            return FakeReply::json({{"status", "error"}, {"message", "缺少卡片"}}, 400);
        // A set, so resetting a card twice is the same as once. An id that no row has is stored
        // without effect on the lists.
        states()[a.email].resetCards.insert(jsonString(*id));
        return FakeReply::json({{"status", "success"}});
    });
    s.signedInRoute("POST", base + QStringLiteral("sentences/restore"), [](const FakeRequest& r, DemoAccount& a) {
        const Json body = r.json();
        const Json* id = jsonMember(body, "id");
        if (!id || !id->is_string())
            return FakeReply::json({{"status", "error"}, {"message", "缺少句子"}}, 400);
        // A restored sentence is due tomorrow by the Beijing day. The same text is stored and
        // returned, so the reply agrees with the next load of the list.
        const QString date = dayText(beijingDay().addDays(1));
        states()[a.email].restored.insert(jsonString(*id), date);
        return FakeReply::json({{"status", "success"}, {"date", toStd(date)}});
    });
    for (const char* ticketPath : {"/api/v1/article/material-ticket", "/api/v1/article/sentence-ticket"}) {
        s.signedInRoute("POST", QString::fromLatin1(ticketPath), [](const FakeRequest&, DemoAccount&) {
            return FakeReply::json({{"status", "success"}, {"ticket", toStd(newTicket())}});
        });
    }
    s.signedInRoute("GET", QStringLiteral("/api/v1/payment-records"), [records](const FakeRequest&, DemoAccount&) {
        return FakeReply::json(success({{"transactions", records().at("payments")}}));
    });
});

} // namespace qv::demo
