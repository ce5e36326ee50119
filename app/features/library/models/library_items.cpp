/*
 * Turns the library reply into one list per kind with search keys prepared beside it, filters
 * those lists, and builds the requests for opening or changing an item. A kind is passed around as
 * its index in kinds(), so the parsed lists, the search text and the change request all depend on
 * that order.
 */
#include "features/library/models/library_items.h"

#include "core/errors.h"
#include "core/list_bound.h"
#include "core/html/note_html.h"
#include "features/reports/models/report_notes.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qv::library {

// The order is part of the contract: searchedText takes 0 as questions and 1 as sentences, and
// parseLibrary stores the lists in this order.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> table{
        {QStringLiteral("questions"), QStringLiteral("问题"), QStringLiteral("搜索问题或答案")},
        {QStringLiteral("sentences"), QStringLiteral("句子"), QStringLiteral("搜索原句")},
        {QStringLiteral("materials"), QStringLiteral("文章、视频和语法"), QStringLiteral("搜索课件名称")}};
    return table;
}

// Throws a FormatError naming the part that is wrong, so a caller gets a whole library or none. A
// missing or null course is allowed and leaves the field unset.
Library parseLibrary(const Json& reply)
{
    const Json* success = jsonMember(reply, "success");
    if (!success || !success->is_boolean() || !success->get<bool>())
        throw FormatError(QStringLiteral("library"));
    Library library;
    const Json* course = jsonMember(reply, "course");
    if (course && !course->is_null()) {
        if (!course->is_string())
            throw FormatError(QStringLiteral("course"));
        library.course = jsonString(*course);
    }
    for (const Kind& kind : kinds()) {
        const Json* list = jsonMember(reply, toStd(kind.key));
        if (!list || !list->is_array())
            throw FormatError(kind.key);
        std::vector<Json> items;
        items.reserve(std::min(list->size(), kMaxListRows));
        for (const Json& item : *list) {
            if (!item.is_object())
                throw FormatError(kind.key);
            // Rows beyond the limit are dropped, but they have still passed the object check
            // above.
            if (items.size() < kMaxListRows)
                items.push_back(item);
        }
        // Must come before the push below: the current size of library.items is the index of this
        // kind, and `items` is empty once moved.
        library.keys.push_back(searchKeys(int(library.items.size()), items));
        library.items.push_back(std::move(items));
    }
    return library;
}

// Gives each tag once, in the order of its first appearance; the set only speeds up the test for
// repeats.
QStringList tagsOf(const std::vector<Json>& items)
{
    QStringList tags;
    QSet<QString> seen;
    for (const Json& item : items) {
        QString tag = html::valueText(item, "tag");
        if (!seen.contains(tag)) {
            seen.insert(tag);
            tags.append(std::move(tag));
        }
    }
    return tags;
}

QString searchedText(int kind, const Json& item)
{
    // The space keeps the end of the question and the start of the reply from running together
    // into a false match.
    if (kind == 0)
        return html::documentText(html::valueText(item, "message") + QLatin1Char(' ') + html::valueText(item, "reply"));
    return html::documentText(html::valueText(item, kind == 1 ? "text" : "name"));
}

// Builds one key per item at the same index, which filtered relies on. The text is lowered here
// once, so a search needs to lower only the query.
std::vector<SearchKey> searchKeys(int kind, const std::vector<Json>& items)
{
    std::vector<SearchKey> keys;
    keys.reserve(items.size());
    for (const Json& item : items)
        keys.push_back({html::valueText(item, "tag"), searchedText(kind, item).toLower()});
    return keys;
}

// An item must pass both tests, and an unset tag or a blank query passes everything. "  Hello " is
// searched as "hello", while the tag must match exactly. The smaller of the two sizes bounds the
// loop, so unequal lists are never read past their end.
std::vector<Json> filtered(const std::vector<Json>& items, const std::vector<SearchKey>& keys,
                           const std::optional<QString>& tag, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    std::vector<Json> shown;
    for (size_t i = 0; i < std::min(items.size(), keys.size()); ++i) {
        if (tag && keys[i].tag != *tag)
            continue;
        if (!needle.isEmpty() && !keys[i].text.contains(needle))
            continue;
        shown.push_back(items[i]);
    }
    return shown;
}

// A saved sentence counts as type "sentence" whatever the item says; other items need a type from
// the list, or there is nothing to open.
std::optional<TicketRequest> ticketRequest(const Json& item, Saved saved)
{
    static const QStringList opened{QStringLiteral("word"),    QStringLiteral("card"),  QStringLiteral("lecture"),
                                    QStringLiteral("article"), QStringLiteral("video"), QStringLiteral("sentence")};
    const QString type = saved == Saved::sentence ? QStringLiteral("sentence") : html::valueText(item, "type");
    if (!opened.contains(type))
        return std::nullopt;
    const std::string id = toStd(html::valueText(item, "_id"));
    const QString article = QStringLiteral("/api/v1/article/");
    if (saved == Saved::material)
        return TicketRequest{article + QStringLiteral("material-ticket"), {{"moduleElementId", id}}, QStringLiteral("课件")};
    if (saved == Saved::sentence)
        return TicketRequest{article + QStringLiteral("sentence-ticket"), {{"sentenceId", id}}, QStringLiteral("原文")};
    // A question opens its source as the notes page does.
    const auto source = reports::sourceTicket(item);
    if (!source)
        return std::nullopt;
    return TicketRequest{source->path, source->body, QStringLiteral("原始内容")};
}

// Adds to the caller's fields, replacing any "kind" or "course" among them. An unset course is
// sent as an explicit null, and an index outside the table makes at() throw.
Json changeBody(Json fields, int kind, const std::optional<QString>& course)
{
    fields["kind"] = toStd(kinds().at(size_t(kind)).key);
    fields["course"] = course ? Json(toStd(*course)) : Json(nullptr);
    return fields;
}

// The first character that is not white space decides, so text opening with a Latin letter gives
// false even if Arabic follows.
bool isRightToLeft(const QString& text)
{
    static const QRegularExpression arabic(QStringLiteral("\\A\\s*[\\x{0600}-\\x{06ff}]"));
    return arabic.match(text).hasMatch();
}

} // namespace qv::library
