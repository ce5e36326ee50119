// The flashcard screen's dialogs: dictionary entries, the original text with its AI translations,
// the teacher question and report, and the saved sentences and questions with their tags.
#include "demo_service.h"

#include <QHash>
#include <QRegularExpression>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

namespace {

// The path is relative to the data directory. DemoData::json reads the file anew on each call, so
// handlers fetch it once into a local value.
const QString kData = QStringLiteral("card_dialogs/card_dialogs.json");
// The parentheses make every use a capture group. A route with two ids therefore has the first in
// captures.value(1) and the second in captures.value(2).
const QString kId = QStringLiteral("([0-9a-fA-F]{24})");

// What one account has changed on the dialogs. The tag lists and the question count start from the
// sample file, and the handlers below then alter them in memory only.
struct CardDialogState {
    QStringList exampleTags;
    QStringList questionTags;
    int freeQuestions = 0;
    QSet<QString> savedExamples;
    QSet<QString> savedQuestions;
};

// Finds the account's state, or builds it from the sample file on first use. The key is the
// account's address, so an account object must stay where it is while the service runs. The
// returned reference points into the hash and may dangle once another account's state is inserted,
// so take it afresh in each request instead of storing it.
CardDialogState& stateOf(const DemoService& service, const DemoAccount& account)
{
    static QHash<const DemoAccount*, CardDialogState> states;
    auto found = states.find(&account);
    if (found == states.end()) {
        // Read only on an account's first use, so later edits of the tag lists or the question
        // count in the file don't reach an account that already has a state. A missing key makes
        // at() throw before anything is inserted.
        const Json sample = service.data().json(kData);
        CardDialogState state;
        for (const Json& tag : sample.at("exampleTags"))
            state.exampleTags.append(fromStd(tag.get<std::string>()));
        for (const Json& tag : sample.at("questionTags"))
            state.questionTags.append(fromStd(tag.get<std::string>()));
        state.freeQuestions = sample.at("freeQuestions").get<int>();
        found = states.insert(&account, state);
    }
    return *found;
}

// The error shape of this screen's dialogs. The status is 400 for bad input unless the caller
// passes another, such as 404 for an unknown page.
FakeReply failure(const char* message, int status = 400)
{
    return FakeReply::json({{"status", "error"}, {"message", message}}, status);
}

Json tagList(const QStringList& tags)
{
    Json list = Json::array();
    for (const QString& tag : tags)
        list.push_back(toStd(tag));
    return list;
}

// A tag of 1 to 80 characters after trimming; questions' tags hold neither "<" nor ">".
std::optional<QString> tagOf(const FakeRequest& request, bool plain)
{
    // A body that doesn't parse and a body without a tag end the same way, as no tag, and the
    // callers turn that into a 400 reply.
    const auto body = tryParseJson(request.body);
    const auto tag = body ? jsonOptionalString(*body, "tag") : std::nullopt;
    if (!tag)
        return std::nullopt;
    const QString trimmed = tag->trimmed();
    // The length is checked after trimming and counts UTF-16 units, so a character outside the
    // basic plane counts as two. With plain false, "<b>" is accepted as a tag; with plain true it
    // is refused.
    if (trimmed.isEmpty() || trimmed.size() > 80 || (plain && (trimmed.contains(u'<') || trimmed.contains(u'>'))))
        return std::nullopt;
    return trimmed;
}

// One page of the sample text; the service chooses page 0 when none is asked for, and marks the
// row of the anchor.
FakeReply originalPage(const DemoService& service, std::optional<int> page, const QString& anchor)
{
    // The "original" part is copied out of the temporary document, so the reference to its pages
    // below stays valid until the reply is built.
    const Json sample = service.data().json(kData).at("original");
    const Json& pages = sample.at("pages");
    const int number = page.value_or(0);
    // The size is cast to int so that the comparison stays signed. With three pages, 0 to 2 are
    // served, while -1 and 3 give 404.
    if (number < 0 || number >= int(pages.size()))
        return failure("没有这一段。", 404);
    Json rows = pages.at(std::size_t(number));
    for (Json& row : rows) {
        // The test for an empty anchor comes first because a row without an id reads as an empty
        // string and would otherwise be highlighted when no anchor was asked for.
        if (!anchor.isEmpty() && row.value("id", std::string()) == toStd(anchor))
            row["highlight"] = true;
    }
    return FakeReply::json({{"status", "success"},
                            {"title", sample.at("title")},
                            {"subtitle", sample.at("subtitle")},
                            {"page", number},
                            {"total", int(pages.size())},
                            {"sentences", rows}});
}

// Anything but a JSON integer counts as no page, which originalPage turns into page 0. So 2 asks
// for page 2, but "2", 2.0 and null all give page 0, whereas the GET route below answers 400 to a
// page it can't read.
std::optional<int> pageOf(const Json* value)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<int>();
}

// The text of example `exampleId` of card `cardId` in the study tasks: its item of the card's
// "sentenceExamples" list, without the marks.
QString exampleText(const Json& node, const QString& exampleId)
{
    // The search goes depth first and stops at the first text that isn't empty. An empty string
    // means "not found here", so an example whose text comes out empty doesn't end the search in
    // the callers.
    if (node.is_array()) {
        for (const Json& child : node)
            if (const QString text = exampleText(child, exampleId); !text.isEmpty())
                return text;
        return {};
    }
    if (!node.is_object())
        return {};
    // The ids and the list items are paired by position: the first id belongs to the first <li>,
    // and so on. For ids ["a", "b"] and "<li>Ein <b>Hund</b></li><li>zwei &amp; drei</li>", asking
    // for "b" gives "zwei & drei".
    if (const Json* ids = jsonMember(node, "sentenceExamplesIds"); ids && ids->is_array()) {
        // The lazy match ends at the nearest closing mark; a greedy one would run several items
        // together.
        static const QRegularExpression item(QStringLiteral("<li>(.*?)</li>"));
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        const QString list = jsonOptionalString(node, "sentenceExamples").value_or(QString());
        auto items = item.globalMatch(list);
        for (const Json& id : *ids) {
            // The iterator has to advance for every id, also for one that doesn't match or isn't a
            // string, or the later pairs would shift. Ids beyond the last item get an empty text.
            const QString text = items.hasNext() ? items.next().captured(1) : QString();
            // Marks are removed before "&amp;" is decoded, so only real marks in the source are
            // cut.
            if (id.is_string() && fromStd(id.get<std::string>()) == exampleId)
                return QString(text).remove(tag).replace(QLatin1String("&amp;"), QLatin1String("&")).trimmed();
        }
    }
    // Reached when the node's own list, if it has one, doesn't hold the id; the search then goes
    // on through all members of the object.
    for (const auto& [key, child] : node.items())
        if (const QString text = exampleText(child, exampleId); !text.isEmpty())
            return text;
    return {};
}

// The note of a card's panel with id `noteId` (data/card_panels/examples.json), and its card.
std::optional<std::pair<QString, Json>> panelNote(const DemoService& service, const QString& noteId)
{
    // Kept in a named value because items() refers to the object it walks and must not outlive it.
    // The matching note is copied into the result, so it doesn't depend on this document.
    const Json notes = service.data().json(QStringLiteral("card_panels/examples.json")).value("notes", Json::object());
    for (const auto& [card, list] : notes.items())
        for (const Json& note : list)
            if (note.value("id", std::string()) == toStd(noteId))
                return std::pair{fromStd(card), note};
    return std::nullopt;
}

const DemoRoutes cardDialogRoutes([](DemoService& demo) {
    // The handlers capture this pointer by value, so the service has to outlive the routes
    // registered here.
    DemoService* s = &demo;
    demo.signedInRoute("GET", PathMatch::pattern(QStringLiteral("/api/v1/examples/dictionary/") + kId),
                       [s](const FakeRequest& request, DemoAccount&) {
                           const Json entries = s->data().json(kData).at("dictionary");
                           // The pattern accepts hex digits in either case, but the lookup
                           // compares exactly, so the id must be written as it is in the file.
                           const std::string id = toStd(request.captures.value(1));
                           if (!entries.contains(id))
                               return failure("词条不存在。", 404);
                           return FakeReply::json({{"status", "success"}, {"word", entries.at(id)}});
                       });

    demo.signedInRoute("GET", PathMatch::pattern(QStringLiteral("/api/v1/examples/") + kId + u'/' + kId + QStringLiteral("/original")),
                       [s](const FakeRequest& request, DemoAccount&) {
                           // Left empty when the query has no page, which leads to page 0. An
                           // empty or non-numeric page gives 400 here, and a number outside the
                           // text gives 404 in originalPage.
                           std::optional<int> page;
                           if (request.query.hasQueryItem(QStringLiteral("page"))) {
                               bool ok = false;
                               page = request.query.queryItemValue(QStringLiteral("page")).toInt(&ok);
                               if (!ok)
                                   return failure("页码无效。");
                           }
                           // Only the second id is used: it is the anchor whose row gets
                           // highlighted. The first is merely matched.
                           return originalPage(*s, page, request.captures.value(2));
                       });
    demo.signedInRoute("POST", QStringLiteral("/api/v1/article/study-original-preview"),
                       [s](const FakeRequest& request, DemoAccount&) {
                           const auto body = tryParseJson(request.body);
                           // Both ids must be present, but their values don't affect the reply:
                           // each card gets the same sample text, with no row highlighted.
                           if (!body || !jsonOptionalString(*body, "cardId") || !jsonOptionalString(*body, "moduleElementId"))
                               return failure("卡片无效。");
                           return originalPage(*s, pageOf(jsonMember(*body, "page")), QString());
                       });
    demo.signedInRoute("POST", QStringLiteral("/api/v1/article/study-original-translation"),
                       [s](const FakeRequest& request, DemoAccount&) {
                           const auto body = tryParseJson(request.body);
                           const auto id = body ? jsonOptionalString(*body, "sentenceId") : std::nullopt;
                           const Json translations = s->data().json(kData).at("original").at("translations");
                           // The missing id is tested first, since the lookup dereferences it. A
                           // sentence without a sample translation gets 503, which lets the app's
                           // failure path be tried out.
                           if (!id || !translations.contains(toStd(*id)))
                               return failure("暂时无法翻译。", 503);
                           // Slow, as the AI is.
                           return FakeReply::json({{"status", "success"}, {"chineseTranslation", translations.at(toStd(*id))}})
                               .withDelay(std::chrono::milliseconds(900));
                       });
    demo.signedInRoute("POST", QStringLiteral("/api/v1/article/study-original-ticket"), [](const FakeRequest&, DemoAccount&) {
        return FakeReply::json({{"success", true}, {"ticket", toStd(newTicket())}});
    });

    demo.signedInRoute("GET", QStringLiteral("/api/v1/examples/reports/quota"), [s](const FakeRequest&, DemoAccount& account) {
        return FakeReply::json({{"status", "success"}, {"remaining", stateOf(*s, account).freeQuestions}});
    });
    demo.signedInRoute("POST", QStringLiteral("/api/v1/examples/reports/card"), [s](const FakeRequest& request, DemoAccount& account) {
        const auto body = tryParseJson(request.body);
        const auto kind = body ? jsonOptionalString(*body, "report_type") : std::nullopt;
        const auto message = body ? jsonOptionalString(*body, "message") : std::nullopt;
        // The body is tested first because the flashcard lookup dereferences it. A message of
        // blanks counts as empty, while the limit of 4000 applies to the untrimmed text.
        if (!body || !jsonOptionalString(*body, "flashcard") || !kind || !message || message->trimmed().isEmpty()
            || message->size() > 4000 || message->contains(u'<') || message->contains(u'>'))
            return failure("提交内容无效。");
        if (*kind != QLatin1String("question") && *kind != QLatin1String("note") && *kind != QLatin1String("error_report"))
            return failure("提交类型无效。");
        CardDialogState& state = stateOf(*s, account);
        // Only questions use up the quota; notes and error reports leave it alone. At zero the
        // question still succeeds and the count stays at zero, so the quota route never reports a
        // negative number.
        if (*kind == QLatin1String("question") && state.freeQuestions > 0)
            --state.freeQuestions;
        return FakeReply::json({{"status", "success"}, {"email", account.email.toStdString()}});
    });

    demo.signedInRoute("GET", QStringLiteral("/api/v1/examples/saved/tags"), [s](const FakeRequest&, DemoAccount& account) {
        return FakeReply::json({{"status", "success"}, {"tags", tagList(stateOf(*s, account).exampleTags)}});
    });
    demo.signedInRoute("POST", PathMatch::pattern(QStringLiteral("/api/v1/examples/") + kId + u'/' + kId + QStringLiteral("/save")),
                       [s](const FakeRequest& request, DemoAccount& account) {
                           const auto tag = tagOf(request, false);
                           // The tag is checked before any state is touched, so a refused request
                           // leaves the tags and the library as they were.
                           if (!tag)
                               return failure("标签无效。");
                           CardDialogState& state = stateOf(*s, account);
                           // A known tag isn't added twice, and a new one goes to the end, after
                           // the sample's tags. The comparison is case-sensitive, so "Verb" and
                           // "verb" are two tags.
                           if (!state.exampleTags.contains(*tag))
                               state.exampleTags.append(*tag);
                           const QString exampleId = request.captures.value(2);
                           state.savedExamples.insert(exampleId);
                           const Json translations = s->data().json(QStringLiteral("card_panels/examples.json")).value("examples", Json::object());
                           // An example unknown to the panel data is still saved, with an empty
                           // translation. Its text comes from the study tasks instead and is
                           // likewise empty if no card there holds it.
                           const Json example = translations.value(toStd(exampleId), Json::object());
                           addToLibrary(*s, account, "sentences",
                                        {{"_id", toStd(exampleId)}, {"tag", toStd(*tag)},
                                         {"text", toStd(exampleText(s->data().nextTasks, exampleId))},
                                         {"chineseTranslation", example.value("chineseTranslation", std::string())}, {"note", ""}});
                           return FakeReply::json({{"status", "success"}});
                       });
    demo.signedInRoute("GET", QStringLiteral("/api/v1/examples/reports/saved/tags"), [s](const FakeRequest&, DemoAccount& account) {
        return FakeReply::json({{"status", "success"}, {"tags", tagList(stateOf(*s, account).questionTags)}});
    });
    demo.signedInRoute("POST", PathMatch::pattern(QStringLiteral("/api/v1/examples/reports/note/([A-Za-z0-9_-]+)/save")),
                       [s](const FakeRequest& request, DemoAccount& account) {
                           const auto tag = tagOf(request, true);
                           if (!tag)
                               return failure("标签无效。");
                           CardDialogState& state = stateOf(*s, account);
                           if (!state.questionTags.contains(*tag))
                               state.questionTags.append(*tag);
                           const QString noteId = request.captures.value(1);
                           state.savedQuestions.insert(noteId);
                           // Only the library entry depends on finding the note. With an unknown
                           // id the tag is still added and the reply is still a success.
                           if (const auto note = panelNote(*s, noteId))
                               addToLibrary(*s, account, "questions",
                                            {{"_id", toStd(noteId)}, {"tag", toStd(*tag)},
                                             {"message", note->second.value("message", std::string())},
                                             {"reply", note->second.value("reply", std::string())},
                                             {"type", "card"}, {"objectId", toStd(note->first)}});
                           return FakeReply::json({{"status", "success"}});
                       });
});

} // namespace

} // namespace qv::demo
