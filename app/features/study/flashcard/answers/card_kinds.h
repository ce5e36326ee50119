#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>

namespace qv {

class Flashcard;

// How a flashcard is shown, answered and judged follows from its "type" (and, for a few kinds, its
// "language"). Every function reads the card it is given afresh; a null card is "no current card",
// for which the type and language read as absent and every type test is false.
namespace answers {

// The "I don't know" option values; neither is ever accepted.
inline constexpr QStringView kDontKnowOption = u"xxxxxx";
inline constexpr QStringView kDontKnowGender = u"idontknow";

// The card's "type" or "language" equals the text (an absent value equals nothing).
bool typeIs(const Flashcard* card, std::string_view type);
bool languageIs(const Flashcard* card, std::string_view language);
// "type" and "language" as text, empty when absent or not a string.
QString cardType(const Flashcard* card);
QString cardLanguage(const Flashcard* card);

bool underlineCard(const Flashcard* card);
bool multiCard(const Flashcard* card);
bool grammarChoice(const Flashcard* card);
bool genderCard(const Flashcard* card);
bool choiceCard(const Flashcard* card);
bool customCard(const Flashcard* card);
bool masdarCard(const Flashcard* card);
bool arrayCard(const Flashcard* card);
// Answered in rows: array and verbal-noun cards and the conjugation tables.
bool conjugation(const Flashcard* card);
// The word-record key of the dictated form of a form-dictation card; nothing for other types.
std::optional<QString> formDictationField(const Flashcard* card);
bool reverseVerb(const Flashcard* card);
bool extendedCard(const Flashcard* card);
bool listening(const Flashcard* card);
bool dictationChinese(const Flashcard* card);
bool grammarText(const Flashcard* card);
// A superlative whose field shows "am " before and "en" after the typed text.
bool framedSuperlative(const Flashcard* card);
bool pluralCard(const Flashcard* card);
bool feminineCard(const Flashcard* card);
bool arabicFeminine(const Flashcard* card);
bool markedPlural(const Flashcard* card);
bool arabicVerbCard(const Flashcard* card);
bool verbMeaning(const Flashcard* card);
bool arabicParticipleCard(const Flashcard* card);

// Multiple-choice data. The card's "answers" list holds the options, the correct one first; an
// underline card's list ends with "wrong part -> replacement".
QStringList multiAnswers(const Flashcard* card);
QStringList choiceAnswers(const Flashcard* card);
QString choiceCorrect(const Flashcard* card);
QString choiceFeedback(const Flashcard* card);

// Gender and grammar-choice options; these read the card's own word record.
bool twoGenderChoices(const Flashcard* card);
QStringList genderChoices(const Flashcard* card);
QString genderLabel(const Flashcard* card, const QString& value);

} // namespace answers
} // namespace qv
