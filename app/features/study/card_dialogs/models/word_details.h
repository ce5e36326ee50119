#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// How the word details dialog reads a dictionary entry (a word record's JSON): the heading, the
// conjugation summary, the labels of genders, parts of speech and forms.
namespace word_details {

// A text trimmed; a list's non-blank text items joined with " / "; anything else "".
QString value(const Json& word, std::string_view key);
// German conjugation lists: the third item when it is non-blank text, else the first; trimmed,
// without a leading "er/sie/es" and the blanks after it. Other values: `value`.
QString representativeForm(const Json& word, std::string_view key);
// The same without dropping "er/sie/es" (French, Spanish).
QString detailRepresentativeForm(const Json& word, std::string_view key);
// A list's first item is non-blank text; other values: `value` is not empty.
bool detailHasFirstForm(const Json& word, std::string_view key);
// "hat / ist gefahren" from "auxiliaryVerb" and "pastParticiple"; "" unless both are there.
QString germanPerfect(const Json& word);

QString heading(const Json& word);

struct SummaryRow {
    QString label;
    QString value;
};
// The short conjugation table of a verb; empty for other words and when no row has a value.
QList<SummaryRow> conjugationSummary(const Json& word);

// "der" / "阳性" … for one gender; nothing for other genders.
std::optional<QString> headingArticle(const QString& gender);
std::optional<QString> chineseGenderLabel(const QString& gender);
// The Chinese label of a part of speech, or the value itself.
QString chinesePartOfSpeech(const QString& partOfSpeech);
// "[阴性名词]": the Chinese part-of-speech line (genders only for nouns); "" without a part of speech.
QString chineseKindLine(const Json& word);

struct Form {
    QString label;
    QString value;
};
// "feminine", "plural", "pluralFeminine" that have a value, labelled for the section's language.
QList<Form> forms(const Json& word, bool chinese);

struct RootWord {
    QString id;
    QString label; // the word, in Chinese followed by "（名词）" when it has a part of speech
};
QList<RootWord> rootWords(const Json& word, bool chinese);

// The non-blank text items of a meanings list with their positions.
struct Meaning {
    int index = 0;
    QString text;
};
QList<Meaning> meanings(const Json& word, std::string_view key);

// The shown record with every key of the dictionary entry laid over it.
Json merged(const Json& shown, const Json& entry);

// A word id that the service's word page accepts: 24 hexadecimal characters.
bool isWordPageId(const QString& id);

} // namespace word_details

} // namespace qv
