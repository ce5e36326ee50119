#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// The value readers and the search of the learning records lists.
namespace RecordsValues {

// The JSON objects of `value` when it is a list (other elements skipped); empty otherwise.
QList<Json> objectRows(const Json& value);
// The elements of `value` when it is a list; zero otherwise.
int listLength(const Json* value);

// The display text of a value: a list's texts joined by "；", "" for a missing value, else its
// text; then read as an HTML fragment and reduced to its text (tags dropped, references decoded).
QString plain(const Json* value);
QString plain(const Json& row, const char* key);

// A value's text as a decimal number; 0 when it does not read as one (also when missing).
double number(const Json* value);

// "-eln" ends with, "ver-" begins with, otherwise contains; lower case, the search trimmed.
bool matches(const QString& value, const QString& search);

// The card section's first search field: the word search and the part-of-speech filter in braces.
struct WordSearch {
    QString search;
    std::optional<QString> partOfSpeech;
};
WordSearch parseWordSearch(const QString& text);
bool passesPartOfSpeech(const Json& row, const WordSearch& search);

// The mean mastery of a card's learned meanings ("percentages"), else its "percentage"; 1 is full.
double mastery(const Json& row);
// Whole percent, "75%".
QString masteryText(const Json& row);

// The summary line's start: the first 10 characters of "createdAt" when it has that many.
QString startText(const Json* summary);

} // namespace RecordsValues

} // namespace qv
