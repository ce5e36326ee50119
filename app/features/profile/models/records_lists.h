#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// The sections of the learning records page and the rows each of them lists.
namespace RecordsLists {

constexpr int sectionCount = 5;
constexpr int sentenceSection = 3;
constexpr int durationSection = 4;
// The rows a list shows before its row that shows more, and how many more that row adds.
constexpr int pageSize = 100;

QString sectionLabel(int section);
// The endpoints a section loads after "summary", in order.
QList<QString> sectionEndpoints(int section);
// The sub-tab chips of a records section (none for lectures, durations and sentences).
QList<QString> tabLabels(int section);

// Where the rows of a records section's sub-tab come from.
struct Source {
    QString reply;     // cached reply
    std::string list;  // list in it
    std::string title; // title field
    std::string second; // second line field; empty when none
    QString resetKind; // "word", "phrase" or "card"; empty when rows cannot be reset
    std::string idKey; // the id a reset sends
};
std::optional<Source> source(int section, int tab);

// The rows of a records section's sub-tab from its cached reply: the object rows, in the card
// section ordered by mastery (lowest first, then by title in lower case), then filtered by the
// word search with its part-of-speech filter and by the meaning search.
QList<Json> rows(const Json* reply, int section, int tab, const QString& query, const QString& meaningQuery);

// The summary line of a records section.
QString summaryLine(const Json* summary, int section, const Json* first, const Json* second);

// The sentence rows of a sub-tab (0 still studied, 1 ended) whose text and translation hold `query`.
QList<Json> sentences(const Json* reply, int tab, const QString& query);
// True when the row's "audio" is an http(s) text and "start" < "end" are finite numbers.
bool canPlaySentence(const Json& row);
// The row's "id" as text.
QString sentenceId(const Json& row);
// The line under the translation: title, then the reason (ended) or "下次复习：" and the date.
QString sentenceNote(const Json& row);

} // namespace RecordsLists

} // namespace qv
