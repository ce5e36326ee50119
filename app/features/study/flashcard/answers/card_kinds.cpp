/*
 * Classifies a flashcard by comparing its JSON "type" and "language" strings, and derives the
 * options, correct answer and display labels of choice cards. The kind tests rest on a few exact
 * string comparisons, and broader kinds are unions of narrower ones, so one card can belong to
 * several kinds. The multiple-choice functions start from the same stored answer list and treat an
 * underline card's last entry as a correction. Nothing is cached, so a changed card is seen on the
 * next call.
 */
#include "features/study/flashcard/answers/card_kinds.h"

#include "features/study/flashcard/answers/card_json.h"
#include "features/study/flashcard/models/conjugation_spec.h"
#include "features/study/flashcard/models/flashcard.h"

#include <array>

namespace qv::answers {

using namespace Qt::StringLiterals;

namespace {

// The list length is deduced from the array, so a caller's stated size has to cover its entries.
// Comparison is exact and case-sensitive on the stored UTF-8, without building a QString.
template <std::size_t N> bool typeIn(const Flashcard* card, const std::array<std::string_view, N>& types)
{
    const std::string_view type = cardTypeView(card);
    // An absent type reads as an empty view, so it is rejected before it can be compared with a
    // candidate.
    if (type.empty())
        return false;
    for (const std::string_view candidate : types) {
        if (type == candidate)
            return true;
    }
    return false;
}

// The replacement in an underline card's last entry: the text between its first and second "->".
QString afterArrow(const QString& entry)
{
    const qsizetype first = entry.indexOf(u"->");
    if (first < 0)
        return {};
    // Skips the two characters of the arrow, so the search for a second arrow cannot find the
    // first again.
    const qsizetype start = first + 2;
    const qsizetype second = entry.indexOf(u"->", start);
    // A length of -1 makes mid run to the end of the text. For "goes -> went -> x" the first arrow
    // is at 5 and the second at 13, so mid(7, 6) gives " went ", trimmed to "went".
    return entry.mid(start, second < 0 ? -1 : second - start).trimmed();
}

} // namespace

// The emptiness test keeps an empty argument from matching a card without a type, since both would
// compare as equal empty views.
bool typeIs(const Flashcard* card, std::string_view type)
{
    return !type.empty() && cardTypeView(card) == type;
}

bool languageIs(const Flashcard* card, std::string_view language)
{
    return !language.empty() && cardLanguageView(card) == language;
}

QString cardType(const Flashcard* card)
{
    const std::string_view type = cardTypeView(card);
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(type.data(), qsizetype(type.size()));
}

QString cardLanguage(const Flashcard* card)
{
    const std::string_view language = cardLanguageView(card);
    return QString::fromUtf8(language.data(), qsizetype(language.size()));
}

// Both spellings, with hyphen and with underscore, count as the same kind.
bool underlineCard(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"multi-underline", "multi_underline"});
}

bool multiCard(const Flashcard* card)
{
    return typeIs(card, "multi") || underlineCard(card);
}

bool grammarChoice(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"auxiliaryVerb", "isSeparable"});
}

bool genderCard(const Flashcard* card)
{
    return typeIs(card, "gender") || grammarChoice(card);
}

bool choiceCard(const Flashcard* card)
{
    return genderCard(card) || multiCard(card);
}

bool customCard(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"custom", "single"});
}

bool masdarCard(const Flashcard* card)
{
    return typeIs(card, "wordMasdar");
}

bool arrayCard(const Flashcard* card)
{
    return typeIs(card, "array") || masdarCard(card);
}

// Array and verbal-noun cards are accepted first; the remaining types are decided by
// ConjugationSpec. The view is tested for emptiness before cardType builds a QString, so a card
// without a type costs no conversion.
bool conjugation(const Flashcard* card)
{
    if (arrayCard(card))
        return true;
    const std::string_view type = cardTypeView(card);
    return !type.empty() && ConjugationSpec::supports(cardType(card));
}

// Callers use the result in two ways: as a test for this kind of card and as the key itself. Plain
// "dictation" and "dictationChinese" yield nothing here, which is why listening names them
// separately.
std::optional<QString> formDictationField(const Flashcard* card)
{
    const std::string_view type = cardTypeView(card);
    if (type == "dictationPlural")
        return u"plural"_s;
    if (type == "dictationThirdPersonPresentTense")
        return u"thirdPersonPresentTense"_s;
    if (type == "dictationPastTense")
        return u"pastTense"_s;
    if (type == "dictationPastParticiple")
        return u"pastParticiple"_s;
    if (type == "dictationPresentParticiple")
        return u"presentParticiple"_s;
    return std::nullopt;
}

bool reverseVerb(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"pastTenseToInfinite", "pastParticipleToInfinite"});
}

bool extendedCard(const Flashcard* card)
{
    return formDictationField(card).has_value() || reverseVerb(card);
}

bool listening(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"dictation", "dictationChinese"}) || formDictationField(card).has_value();
}

bool dictationChinese(const Flashcard* card)
{
    return typeIs(card, "dictationChinese");
}

// This kind overlaps others: "pluralFeminine" is also a plural card and the two participles are
// also Arabic participle cards. Code that branches on several kinds therefore depends on the order
// of its tests.
bool grammarText(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 10>{"comparativ", "superlativ", "pastTense", "pastParticiple",
                                                         "presentParticiple", "Akk", "Dat", "pluralFeminine",
                                                         "activeParticiple", "passiveParticiple"});
}

// The two languages are excluded rather than the framed ones listed, so a superlative card with no
// language also counts as framed.
bool framedSuperlative(const Flashcard* card)
{
    return typeIs(card, "superlativ") && !languageIs(card, "English") && !languageIs(card, "Arabic");
}

bool pluralCard(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"plural", "pluralFeminine"});
}

bool feminineCard(const Flashcard* card)
{
    return typeIs(card, "feminine");
}

bool arabicFeminine(const Flashcard* card)
{
    return feminineCard(card) && languageIs(card, "Arabic");
}

bool markedPlural(const Flashcard* card)
{
    return typeIs(card, "pluralWithMark");
}

bool arabicVerbCard(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"wordPresentVerb", "wordPastVerb"});
}

bool verbMeaning(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 3>{"meaningChineseFromMasdar", "meaningChineseFromPresentVerb",
                                                        "meaningChineseFromPastVerb"});
}

bool arabicParticipleCard(const Flashcard* card)
{
    return typeIn(card, std::array<std::string_view, 2>{"activeParticiple", "passiveParticiple"});
}

// Keeps the stored order, because choiceCorrect reads the meaning of an entry from its position.
// Items that are not strings are left out, and a missing or non-array list gives an empty result.
QStringList multiAnswers(const Flashcard* card)
{
    QStringList result;
    const Json* list = cardMember(card, "answers");
    if (!list || !list->is_array())
        return result;
    for (const Json& item : *list) {
        if (item.is_string())
            result.append(jsonString(item));
    }
    return result;
}

QStringList choiceAnswers(const Flashcard* card)
{
    QStringList all = multiAnswers(card);
    // The last entry of an underline card is the correction, not an option. With "He", "go" and
    // "go -> goes" the options are "He" and "go". The emptiness test is needed because removeLast
    // requires an element.
    if (underlineCard(card) && !all.isEmpty())
        all.removeLast();
    return all;
}

QString choiceCorrect(const Flashcard* card)
{
    const QStringList all = multiAnswers(card);
    if (all.isEmpty())
        return {};
    // The wrong part stands before the arrow of the last entry, so "go -> goes" gives "go".
    // Without an arrow the whole entry is taken. The result is trimmed, while choiceAnswers
    // returns the options as stored.
    if (underlineCard(card)) {
        const QString& last = all.last();
        const qsizetype arrow = last.indexOf(u"->");
        return (arrow < 0 ? last : last.left(arrow)).trimmed();
    }
    return all.first().trimmed();
}

QString choiceFeedback(const Flashcard* card)
{
    const QString correct = choiceCorrect(card);
    if (!underlineCard(card))
        return correct;
    const QStringList all = multiAnswers(card);
    if (all.isEmpty() || !all.last().contains(u"->"))
        return correct;
    // Joins the wrong part with its replacement: "go -> goes" becomes "go（应该改为goes）". An entry
    // without an arrow has left above with the wrong part alone.
    return correct + u"（应该改为"_s + afterArrow(all.last()) + u"）"_s;
}

bool twoGenderChoices(const Flashcard* card)
{
    // Arabic is decided before the homonym flag is read, so an Arabic homonym still gets two
    // genders. For the other languages a flag of true rules the short list out, and genderChoices
    // then offers neuter as well.
    if (languageIs(card, "Arabic"))
        return true;
    const Json* homonyms = jsonMember(cardWordJson(card), "hasHomonyms");
    if (homonyms && homonyms->is_boolean() && homonyms->get<bool>())
        return false;
    return languageIs(card, "French") || languageIs(card, "Italian") || languageIs(card, "Spanish")
        || languageIs(card, "Russian");
}

// Returns internal values, not display text; genderLabel turns them into what is shown. In each
// list the "idontknow" value comes last.
QStringList genderChoices(const Flashcard* card)
{
    if (typeIs(card, "isSeparable"))
        return {u"true"_s, u"false"_s, u"idontknow"_s};
    if (typeIs(card, "auxiliaryVerb")) {
        if (languageIs(card, "French"))
            return {u"avoir"_s, u"être"_s, u"idontknow"_s};
        // Any language other than French gets the German pair. The value "sind" is shown as "sein"
        // by genderLabel.
        return {u"haben"_s, u"sind"_s, u"idontknow"_s};
    }
    if (twoGenderChoices(card))
        return {u"masculine"_s, u"feminine"_s, u"idontknow"_s};
    return {u"masculine"_s, u"feminine"_s, u"neuter"_s, u"idontknow"_s};
}

QString genderLabel(const Flashcard* card, const QString& value)
{
    // This has to come before the general mapping below, which turns the same two values into
    // German articles. "masculine" gives "阳性" on a Spanish card without the homonym flag, but
    // "der" on a German one.
    if (typeIs(card, "gender") && twoGenderChoices(card)) {
        if (value == u"masculine")
            return u"阳性"_s;
        if (value == u"feminine")
            return u"阴性"_s;
    }
    if (value == u"true")
        return u"是的"_s;
    if (value == u"false")
        return u"不是"_s;
    if (value == u"sind")
        return u"sein"_s;
    if (value == u"masculine")
        return u"der"_s;
    if (value == u"feminine")
        return u"die"_s;
    if (value == u"neuter")
        return u"das"_s;
    if (value == u"idontknow")
        return u"I don't know 😔"_s;
    // Values without a label of their own, such as "haben" or "avoir", are shown unchanged.
    return value;
}

} // namespace qv::answers
