#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::library {

// The kinds of saved things, by index: questions, sentences, materials.
struct Kind {
    QString key;
    QString chip;
    QString searchLabel;
};
const std::vector<Kind>& kinds();

// What the filter looks at in one item, read once per reply: its tag and its searched text,
// lower-cased, so that a keystroke parses no HTML.
struct SearchKey {
    QString tag;
    QString text;
};

// A load reply: the course and the three lists. Throws a FormatError when the reply is not an
// object with "success" true and the three lists of objects.
struct Library {
    std::optional<QString> course;
    std::vector<std::vector<Json>> items;     // by kind index
    std::vector<std::vector<SearchKey>> keys; // by kind index, one per item
};
Library parseLibrary(const Json& reply);

// The distinct tags of `items` in first-seen order (the empty tag included).
QStringList tagsOf(const std::vector<Json>& items);
// The plain text that the search of kind `kind` looks at.
QString searchedText(int kind, const Json& item);
// The search keys of `items` of kind `kind`, one per item.
std::vector<SearchKey> searchKeys(int kind, const std::vector<Json>& items);
// The items with `tag` (none: every tag) whose searched text holds `query` (trimmed, lower-cased;
// empty matches all), in their order; `keys` are the items' search keys.
std::vector<Json> filtered(const std::vector<Json>& items, const std::vector<SearchKey>& keys,
                           const std::optional<QString>& tag, const QString& query);

// The ticket request of an original: path, body and viewer title; none for a kind of content that
// has no page.
struct TicketRequest {
    QString path;
    Json body;
    QString title;
};
enum class Saved { question, material, sentence };
std::optional<TicketRequest> ticketRequest(const Json& item, Saved saved);

// The body of a change: the given fields plus "kind" and "course".
Json changeBody(Json fields, int kind, const std::optional<QString>& course);

// A sentence written right to left: it starts, after white space, with a letter of the Arabic block.
bool isRightToLeft(const QString& text);

} // namespace qv::library
