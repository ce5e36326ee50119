// The panels of an answered card: example translations and recordings, dictionary entries, and
// the card's notes with their likes (kept per account while the service runs).
#include "demo_service.h"

#include <QHash>
#include <QSet>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

namespace {

const QString kData = QStringLiteral("card_panels/examples.json");

// The panels' errors carry just a message, without the "status" field that the dialogs' failure()
// sends.
FakeReply notFound(const char* message)
{
    return FakeReply::json({{"message", message}}, 404);
}

// The likes given per account and note.
QHash<QString, QSet<QString>>& likesGiven()
{
    // A note's id is in the set when the account's choice differs from the sample's "liked" value,
    // not simply when the note is liked. withLikes and the like route both rely on this meaning
    // and have to change together.
    static QHash<QString, QSet<QString>> given;
    return given;
}

// Works on its own copy of the note and lays the account's choice over the sample. With 5 likes
// and "liked" false, an id in the set gives true and 6; with "liked" true it gives false and 4.
// Without the id, both values stay as they are.
Json withLikes(Json note, const QString& account)
{
    const QString id = jsonString(note["id"]);
    const bool sampleLiked = note["liked"].get<bool>();
    // For two booleans, != acts as exclusive or: membership in the set flips the sample's value.
    // value() returns an empty set for an unknown account without creating an entry.
    const bool liked = likesGiven().value(account).contains(id) != sampleLiked;
    note["likes"] = note["likes"].get<int>() + (liked == sampleLiked ? 0 : (liked ? 1 : -1));
    note["liked"] = liked;
    return note;
}

// The result points into the given document, so the caller must keep that document alive while
// using it. It is null when no card has a note with this id.
const Json* findNote(const Json& data, const QString& id)
{
    for (const auto& [card, notes] : data["notes"].items())
        for (const Json& note : notes)
            if (jsonString(note["id"]) == id)
                return &note;
    return nullptr;
}

const DemoRoutes cardPanelRoutes([](DemoService& demo) {
    DemoService* s = &demo;
    demo.signedInRoute("GET", PathMatch::pattern(QStringLiteral("/api/v1/examples/dictionary/([^/]+)")),
                       [s](const FakeRequest& request, DemoAccount&) {
                           const Json data = s->data().json(kData);
                           const std::string id = toStd(request.captures.value(1));
                           // The check has to come before the indexing: on a const document,
                           // operator[] requires the key to exist.
                           if (!data["dictionary"].contains(id))
                               return notFound("未找到该词条。");
                           return FakeReply::json({{"word", data["dictionary"][id]}});
                       });
    demo.signedInRoute("GET",
                       PathMatch::pattern(QStringLiteral("/api/v1/examples/([0-9a-fA-F]{24})/([0-9a-fA-F]{24})/(translation|audio)")),
                       [s](const FakeRequest& request, DemoAccount&) {
                           const Json data = s->data().json(kData);
                           const std::string id = toStd(request.captures.value(2));
                           if (!data["examples"].contains(id))
                               return notFound("未找到该例句。");
                           // A copy, since the recording branch removes a field from it. One route
                           // serves both requests, and the third capture decides which part of the
                           // example is sent.
                           Json example = data["examples"][id];
                           if (request.captures.value(3) == QLatin1String("translation"))
                               return FakeReply::json({{"chineseTranslation", example["chineseTranslation"]}});
                           // The recording reply is everything else the sample holds for the
                           // example, so a field added to the file appears in it without a change
                           // here.
                           example.erase("chineseTranslation");
                           return FakeReply::json(example);
                       });
    demo.signedInRoute("GET", PathMatch::pattern(QStringLiteral("/api/v1/examples/reports/card/([^/]+)")),
                       [s](const FakeRequest& request, DemoAccount& account) {
                           const Json data = s->data().json(kData);
                           const QString card = request.captures.value(1);
                           Json reports = Json::array();
                           // A card without notes is no error: it gets an empty list.
                           if (const Json* notes = jsonMember(data["notes"], toStd(card)))
                               for (const Json& note : *notes)
                                   reports.push_back(withLikes(note, account.email));
                           // contains() looks up object keys, so the cards listed here are keys of
                           // "notesAtTheStart". Cards that aren't listed show their notes at the
                           // end.
                           const bool atTheStart = data["notesAtTheStart"].contains(toStd(card));
                           return FakeReply::json({{"reports", reports}, {"showNotesAtTheEnd", !atTheStart}});
                       });
    demo.signedInRoute("POST", PathMatch::pattern(QStringLiteral("/api/v1/examples/reports/note/([^/]+)/like")),
                       [s](const FakeRequest& request, DemoAccount& account) {
                           const Json data = s->data().json(kData);
                           const QString id = request.captures.value(1);
                           // Points into data, which therefore has to live until the reply is
                           // built.
                           const Json* note = findNote(data, id);
                           const auto body = tryParseJson(request.body);
                           const Json* liked = body ? jsonMember(*body, "liked") : nullptr;
                           // An unknown note is reported before a malformed body, so a request
                           // with both problems gets 404 and not 400.
                           if (!note)
                               return notFound("未找到该笔记。");
                           if (!liked || !liked->is_boolean())
                               return FakeReply::json({{"message", "请求格式不正确。"}}, 400);
                           const bool sampleLiked = (*note)["liked"].get<bool>();
                           QSet<QString>& given = likesGiven()[account.email];
                           // The request states the wanted value instead of toggling, so repeating
                           // it changes nothing. For a sample with "liked" false, true inserts the
                           // id and false removes it again.
                           if (liked->get<bool>() != sampleLiked)
                               given.insert(id);
                           else
                               given.remove(id);
                           // Computed after the set has changed, because withLikes reads the set
                           // to work out the new count.
                           const Json state = withLikes(*note, account.email);
                           return FakeReply::json({{"liked", state["liked"]}, {"likes", state["likes"]}});
                       });
});

} // namespace
} // namespace qv::demo
