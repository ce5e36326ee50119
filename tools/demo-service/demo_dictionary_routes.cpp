// The dictionary: its language and the suggestions of its four modes, searched in the sample
// entries, notes (some with hostile HTML, as learners may write) and courseware.
#include "demo_service.h"

#include "core/html/html_node.h"

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Searches a value recursively. A string is matched through html::fragmentText, not as raw markup,
// and without regard to case. An array matches as soon as one of its elements does, so a field may
// hold one text or a list of them. Numbers, objects and null never match.
bool holds(const Json& value, const QString& query)
{
    if (value.is_string())
        return html::fragmentText(jsonString(value)).contains(query, Qt::CaseInsensitive);
    if (value.is_array())
        for (const Json& item : value)
            if (holds(item, query))
                return true;
    return false;
}

FakeReply suggest(const DemoService& demo, const FakeRequest& request)
{
    const Json data = demo.data().json(QStringLiteral("dictionary/entries.json"));
    const QString query = request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    const QString mode = request.query.queryItemValue(QStringLiteral("mode"));
    const QString part = request.query.queryItemValue(QStringLiteral("partOfSpeech"), QUrl::FullyDecoded).trimmed();
    // The query is already trimmed, so one made only of blanks is refused too. An empty query must
    // not go further: every string contains the empty string, so it would match every text.
    if (query.isEmpty())
        return FakeReply::json({{"message", "请输入查询内容。"}}, 400);
    Json results = Json::array();
    Json parts = Json::array({"Part of Speech"});
    if (mode == QLatin1String("foreign") || mode == QLatin1String("chinese")) {
        for (const Json& word : data["words"]) {
            const bool match = mode == QLatin1String("foreign") ? holds(word["word"], query) : holds(word["meaningChinese"], query);
            if (!match)
                continue;
            // The part is collected before the filter below, so the choice stays complete. If a
            // noun and a verb match and the request asks for nouns, the reply lists both parts but
            // only the noun as a result.
            if (!parts.contains(word["partOfSpeech"]))
                parts.push_back(word["partOfSpeech"]);
            if (!part.isEmpty() && fromStd(word["partOfSpeech"].get<std::string>()).compare(part, Qt::CaseInsensitive) != 0)
                continue;
            results.push_back(word);
        }
    } else if (mode == QLatin1String("notes")) {
        // Notes and lectures ignore partOfSpeech, and their reply carries only the initial "Part
        // of Speech" entry.
        for (const Json& note : data["notes"])
            if (holds(note["message"], query) || holds(note["reply"], query))
                results.push_back(note);
    } else if (mode == QLatin1String("lecture")) {
        for (const Json& lecture : data["lectures"])
            if (holds(lecture["name"], query) || holds(lecture["matchedText"], query))
                results.push_back(lecture);
    } else {
        // A request without a mode ends here as well, since the missing parameter reads as an
        // empty string.
        return FakeReply::json({{"message", "未知的查询模式。"}}, 400);
    }
    return FakeReply::json({{"results", results}, {"language", data["language"]}, {"partsOfSpeech", parts}});
}

const DemoRoutes dictionaryRoutes([](DemoService& demo) {
    // The handlers keep this pointer after the installer has returned, so the service must outlive
    // its routes.
    const DemoService* service = &demo;
    demo.signedInRoute("GET", QStringLiteral("/api/v1/dictionary/language"), [service](const FakeRequest&, DemoAccount&) {
        return FakeReply::json({{"language", service->data().json(QStringLiteral("dictionary/entries.json"))["language"]}});
    });
    demo.signedInRoute("GET", QStringLiteral("/api/v1/dictionary/suggest"),
                       [service](const FakeRequest& r, DemoAccount&) { return suggest(*service, r); });
});

} // namespace

} // namespace qv::demo
