// The library of saved questions, sentences and materials, and the notes and questions of the
// learner (public, private, liked), kept per account while the service runs; and the ticket
// endpoints of the pages that notes and saved items open.
#include "demo_service.h"

#include <QHash>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// One account's working copy of the two data files. The members of library are addressed by the
// kind of item, those of notes by tab name, next to "course" and "tags".
struct LibraryState {
    Json library;
    Json notes;
};

QHash<QString, LibraryState>& states()
{
    static QHash<QString, LibraryState> all;
    return all;
}

// Reads the data files on an account's first request and afterwards returns the copy in memory, so
// changes last until the process ends and never reach the files. Use the reference only within the
// current request: inserting another account's state may move the entries of the hash.
LibraryState& stateOf(const DemoService& demo, const DemoAccount& account)
{
    auto it = states().find(account.email);
    if (it == states().end())
        it = states().insert(account.email, {demo.data().json(QStringLiteral("library/library.json")),
                                             demo.data().json(QStringLiteral("library/notes.json"))});
    return *it;
}

// A missing field reads as an empty string, so callers cannot tell it from one sent empty.
QString text(const Json& body, const char* key)
{
    return jsonOptionalString(body, key).value_or(QString());
}

// Applies one delete, rename or edit to the list of the given kind, directly in the account's
// state. Success means that the request was understood, not that an item matched: an unknown id
// leaves the list unchanged and still gets a success reply.
FakeReply change(LibraryState& state, const FakeRequest& request)
{
    const auto body = tryParseJson(request.body);
    if (!body || !body->is_object())
        return FakeReply::json({{"success", false}, {"message", "请求格式错误。"}}, 400);
    const std::string kind = toStd(text(*body, "kind"));
    const QString action = text(*body, "action");
    // The kind must be checked before the lookup below, because [] on a mutable JSON object would
    // add an unknown key to the library. "course" is refused even though it may be a key, so no
    // action can alter it.
    if (!state.library.contains(kind) || kind == "course")
        return FakeReply::json({{"success", false}, {"message", "未知的收藏类别。"}}, 400);
    Json& items = state.library[kind];
    const QString tag = text(*body, "tag");
    if (action == QLatin1String("delete")) {
        const std::string id = toStd(text(*body, "id"));
        // The list is rebuilt from the items to keep, which avoids erasing from it during the loop
        // and preserves their order.
        Json kept = Json::array();
        for (const Json& item : items)
            if (item.value("_id", std::string()) != id)
                kept.push_back(item);
        items = kept;
    } else if (action == QLatin1String("rename")) {
        // Renaming affects every item of this kind that carries the old tag. The new tag is
        // trimmed, but the old one is compared exactly as sent: renaming "A" to " B " stores "B".
        // An item without a tag counts as having an empty one.
        const std::string newTag = toStd(text(*body, "newTag").trimmed());
        for (Json& item : items)
            if (fromStd(item.value("tag", std::string())) == tag)
                item["tag"] = newTag;
    } else if (action == QLatin1String("edit")) {
        const std::string id = toStd(text(*body, "id"));
        for (Json& item : items)
            if (item.value("_id", std::string()) == id) {
                // Both fields are overwritten, so the client has to send both even if only one
                // changed; a missing one becomes empty. The tag is trimmed, the note is kept as
                // typed.
                item["tag"] = toStd(text(*body, "newTag").trimmed());
                item["note"] = toStd(text(*body, "note"));
            }
    } else {
        return FakeReply::json({{"success", false}, {"message", "未知的操作。"}}, 400);
    }
    return FakeReply::json({{"success", true}});
}

const DemoRoutes libraryRoutes([](DemoService& demo) {
    const DemoService* service = &demo;
    demo.signedInRoute("GET", QStringLiteral("/api/v1/library"), [service](const FakeRequest&, DemoAccount& account) {
        // This is a copy on purpose: writing "success" into the stored library would add a key
        // that change() then accepts as a kind.
        Json reply = stateOf(*service, account).library;
        reply["success"] = true;
        return FakeReply::json(reply);
    });
    demo.signedInRoute("POST", QStringLiteral("/api/v1/library/change"), [service](const FakeRequest& r, DemoAccount& account) {
        return change(stateOf(*service, account), r);
    });
    for (const char* tab : {"public-notes", "private-notes", "liked-notes"}) {
        // The same name serves as the end of the path and as the member of notes to return. Each
        // handler holds its own copy.
        const std::string key = tab;
        demo.signedInRoute("GET", QStringLiteral("/api/v1/library/") + QString::fromLatin1(tab),
                           [service, key](const FakeRequest&, DemoAccount& account) {
                               // Lookups through a const reference add nothing, but they need the
                               // key to exist, so notes.json must provide "course", "tags" and a
                               // member for each of the three tabs.
                               const Json& notes = stateOf(*service, account).notes;
                               return FakeReply::json({{"success", true}, {"course", notes["course"]},
                                                       {"reports", notes[key]}, {"tags", notes["tags"]}});
                           });
    }
    demo.signedInRoute("POST", QStringLiteral("/api/v1/library/public-notes/save"),
                       [service](const FakeRequest& r, DemoAccount& account) {
                           const auto body = tryParseJson(r.body);
                           // A malformed body, a missing tag and a blank one all become an empty
                           // string and share the 400 reply below.
                           const QString tag = body && body->is_object() ? text(*body, "tag").trimmed() : QString();
                           if (tag.isEmpty())
                               return FakeReply::json({{"success", false}, {"message", "标签不能为空。"}}, 400);
                           Json& tags = stateOf(*service, account).notes["tags"];
                           // Saving a tag that is already listed succeeds without adding a
                           // duplicate. Only the tag list changes, not the notes.
                           if (!tags.contains(toStd(tag)))
                               tags.push_back(toStd(tag));
                           return FakeReply::json({{"success", true}});
                       });
    demo.signedInRoute("POST", QStringLiteral("/api/v1/library/liked-notes/dislike"),
                       [service](const FakeRequest& r, DemoAccount& account) {
                           const auto body = tryParseJson(r.body);
                           // A body that is not an object gives an empty id instead of an error.
                           const std::string id = body && body->is_object() ? toStd(text(*body, "reportId")) : std::string();
                           Json& liked = stateOf(*service, account).notes["liked-notes"];
                           // Only the liked list is filtered; the same note in the public or
                           // private list stays.
                           Json kept = Json::array();
                           for (const Json& note : liked)
                               if (note.value("_id", std::string()) != id)
                                   kept.push_back(note);
                           liked = kept;
                           return FakeReply::json({{"success", true}});
                       });
    for (const char* name : {"word-ticket", "card-ticket", "lecture-ticket", "saved-article-ticket", "saved-video-ticket",
                             "sentence-ticket", "paragraph-ticket", "material-ticket"}) {
        // These endpoints differ only in their path: the body is not read, and each request gets a
        // new ticket.
        demo.signedInRoute("POST", QStringLiteral("/api/v1/article/") + QString::fromLatin1(name),
                           [](const FakeRequest&, DemoAccount&) {
                               return FakeReply::json({{"success", true}, {"ticket", toStd(newTicket())}});
                           });
    }
});

} // namespace

} // namespace qv::demo
