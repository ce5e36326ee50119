/*
 * Works out which typed answers a flashcard accepts. answers() tests the kind of card in a fixed
 * order and hands over to one helper, which reads the card's own list, the Chinese meanings, the
 * "ipa" line or a form field of the word record. The helpers split such texts into separate
 * answers, and most also drop blanks and repeats while keeping the order of first appearance. An
 * empty list means that no answer could be derived.
 */
#include "features/study/flashcard/answers/accepted_answers.h"

#include "features/study/flashcard/answers/card_json.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QRegularExpression>

namespace qv::answers {

using namespace Qt::StringLiterals;

namespace {

// Separates the forms within an Arabic "ipa" line, which the ordinary comma does not do here.
const QChar kArabicComma(0x060C);

void appendUnique(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

void appendNonEmpty(QStringList& list, const QString& text)
{
    if (!text.isEmpty())
        appendUnique(list, text);
}

// Pieces are compared as they stand: nothing is trimmed, and an empty string is kept once.
QStringList withoutRepeats(const QStringList& list)
{
    QStringList result;
    for (const QString& text : list)
        appendUnique(result, text);
    return result;
}

// Pieces of a form value as answers: trimmed, without empty ones (and, when asked, without repeats).
QStringList formAnswers(const QStringList& pieces, bool unique)
{
    QStringList result;
    for (const QString& piece : pieces) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (unique)
            appendUnique(result, trimmed);
        else
            result.append(trimmed);
    }
    return result;
}

QStringList splitString(const QString& text, bool unique)
{
    // The spaces are part of the separator: "a / b or c" gives a, b and c, while "a/b" stays
    // whole.
    static const QRegularExpression separator(u" / | or "_s);
    return formAnswers(text.split(separator), unique);
}

// A form value of the word record as answers: a list's strings, or a string split at " / " or " or ".
QStringList splitForm(const Json* value, bool unique)
{
    // Only a plain string is split. The list ["a / b", "c"] gives the two answers "a / b" and "c",
    // and a missing value or another type gives none.
    if (value && value->is_string())
        return splitString(jsonString(*value), unique);
    QStringList pieces;
    if (value && value->is_array()) {
        for (const Json& item : *value) {
            if (item.is_string())
                pieces.append(jsonString(item));
        }
    }
    return formAnswers(pieces, unique);
}

// Spaces around a bracket go with it, so "run (fast) away" becomes "runaway". The verb variant
// works in one pass from the left, the other one kind after another, which matters when brackets
// cross: "<a (b> c)" becomes "c)" in the first case and "<a" in the second.
QString removeBrackets(QString meaning, bool verbVariant)
{
    if (verbVariant) {
        static const QRegularExpression all(u" *\\([^)]*\\) *| *（[^）]*） *| *<[^>]*> *| *\\[[^\\]]*\\] *"_s);
        return meaning.remove(all);
    }
    static const QRegularExpression round(u" *\\([^)]*\\) *"_s);
    static const QRegularExpression fullWidth(u" *（[^）]*） *"_s);
    static const QRegularExpression angle(u" *<[^>]*> *"_s);
    static const QRegularExpression square(u" *\\[[^\\]]*\\] *"_s);
    return meaning.remove(round).remove(fullWidth).remove(angle).remove(square);
}

// Accepts the single pieces as well as the whole meaning, with and without brackets. "快速、迅速(地)" on
// an ordinary card gives 快速, 迅速, 快速、迅速 and finally the full text.
QStringList chineseMeaningAnswers(const Flashcard* card, const StudyWord& word, bool verbVariant)
{
    static const QRegularExpression listSeparator(u"[,.、，،]"_s);
    static const QRegularExpression sentenceSeparator(u"[！!？?。]"_s);
    const bool sentence = !verbVariant && isPhraseOrSentence(word);
    QStringList result;
    const QStringList meanings = word.meaningChinese();
    for (const QString& meaning : meanings) {
        const QString bare = removeBrackets(meaning, verbVariant);
        for (const QString& piece : bare.split(listSeparator))
            appendNonEmpty(result, piece.trimmed());
        // Phrases and sentences are split a second time at end marks: "你好！你好吗？" also gives 你好 and
        // 你好吗. The blank piece after the last mark is dropped.
        if (sentence) {
            for (const QString& piece : bare.split(sentenceSeparator))
                appendNonEmpty(result, piece.trimmed());
        }
        // The verb variant keeps the whole forms untrimmed, the other one trims them.
        if (verbVariant) {
            appendNonEmpty(result, bare);
            appendNonEmpty(result, meaning);
        } else {
            appendNonEmpty(result, bare.trimmed());
            appendNonEmpty(result, meaning.trimmed());
        }
        if (!verbVariant)
            continue;
        // Built from the meaning with its brackets still in place. "跑、走" adds 他跑, 他正在跑, 他走 and
        // 他正在走, while for a past verb the meaning is not split, so 跑 adds 他跑了.
        if (typeIs(card, "meaningChineseFromPresentVerb")) {
            for (const QString& piece : meaning.split(u'、')) {
                appendUnique(result, u"他"_s + piece);
                appendUnique(result, u"他正在"_s + piece);
            }
        } else if (typeIs(card, "meaningChineseFromPastVerb")) {
            appendUnique(result, u"他"_s + meaning + u"了"_s);
        }
    }
    return result;
}

std::optional<QString> ipaOf(const StudyWord& word)
{
    return jsonOptionalString(word.json(), "ipa");
}

// The first part of the line holds the past form, the second the other one. For the parts "a b"
// and "c", a wordPastVerb card accepts "a" and "a b", and the other card accepts "c" and "c b":
// the second word of the past part is attached to either form.
QStringList arabicVerbAnswers(const Flashcard* card, const StudyWord& word)
{
    const std::optional<QString> ipa = ipaOf(word);
    if (!ipa)
        return {};
    const QStringList parts = ipa->split(kArabicComma);
    const qsizetype index = typeIs(card, "wordPastVerb") ? 0 : 1;
    // A blank part is turned away here, which also guarantees that first() below has a word to
    // return.
    if (index >= parts.size() || parts.at(index).trimmed().isEmpty())
        return {};
    const QString main = parts.at(index).trimmed().split(u' ', Qt::SkipEmptyParts).first();
    QStringList result{main};
    const QStringList past = parts.first().trimmed().split(u' ', Qt::SkipEmptyParts);
    if (past.size() >= 2)
        result.append(main + u' ' + past.at(1));
    return result;
}

QStringList arabicFeminineAnswers(const StudyWord& word)
{
    const std::optional<QString> ipa = ipaOf(word);
    if (!ipa)
        return {};
    // Empty pieces are kept, so the answer is exactly what follows the first space: "a b c" gives
    // b, and two spaces after a give nothing.
    const QStringList pieces = ipa->split(u' ');
    if (pieces.size() < 2 || pieces.at(1).trimmed().isEmpty())
        return {};
    return {pieces.at(1).trimmed()};
}

QStringList markedPluralAnswers(const StudyWord& word)
{
    const std::optional<QString> ipa = ipaOf(word);
    if (!ipa)
        return {};
    // Takes the text after the first plural marker, up to a second one if present, and splits it
    // at slashes: "x ج. y / z" gives y and z.
    const QStringList pieces = ipa->split(u"ج."_s);
    if (pieces.size() < 2)
        return {};
    QStringList result;
    for (const QString& piece : pieces.at(1).trimmed().split(u'/')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

// An Arabic "word" or "dictation" card answers with its "ipa" line; nothing when the line is blank.
std::optional<QStringList> arabicWordAnswers(const StudyWord& word)
{
    const std::optional<QString> ipa = ipaOf(word);
    if (!ipa || ipa->trimmed().isEmpty())
        return std::nullopt;
    // A verb line without the spaced plural marker is one answer exactly as stored, with its
    // commas and outer spaces.
    if (stringView(word.json(), "partOfSpeech") == "verb" && !ipa->contains(u" ج. "_s))
        return QStringList{*ipa};
    // Cuts at the plural marker and then at the Arabic comma, leaving the singular. "a / b ج. c"
    // gives "a / b", a and b.
    const QString singular = ipa->section(u"ج."_s, 0, 0).section(kArabicComma, 0, 0).trimmed();
    QStringList result;
    appendNonEmpty(result, singular);
    for (const QString& piece : singular.split(u'/'))
        appendNonEmpty(result, piece.trimmed());
    return result;
}

QStringList headwordAnswers(const Flashcard* card, const StudyWord& word)
{
    const QString headword = word.word().value_or(QString()).trimmed();
    if (headword.isEmpty())
        return {};
    // A letter entry such as "A, a" accepts A, a, "A a", "A,a" and "A, a". With a single piece all
    // the joined forms are equal and one answer remains.
    if (stringView(word.json(), "partOfSpeech") == "letter") {
        const QStringList pieces = headword.split(u", "_s);
        QStringList result = withoutRepeats(pieces);
        appendUnique(result, pieces.join(u' '));
        appendUnique(result, pieces.join(u','));
        appendUnique(result, headword);
        return result;
    }
    // Alternatives are split for single words only; a listening card, a phrase or a sentence needs
    // the whole headword, since " or " can be part of its text.
    if (!listening(card) && !isPhraseOrSentence(word)
        && (headword.contains(u" / "_s) || headword.contains(u" or "_s)))
        return splitString(headword, true);
    return {headword};
}

} // namespace

QStringList explicitAnswers(const Flashcard* card)
{
    QStringList result;
    // A missing or non-list member gives an empty result, which answers() takes as a sign to go on
    // to the word record, except for custom cards.
    const Json* list = cardMember(card, "answers");
    if (!list || !list->is_array())
        return result;
    for (const Json& item : *list) {
        if (item.is_string())
            appendNonEmpty(result, jsonString(item).trimmed());
    }
    return result;
}

bool isPhraseOrSentence(const StudyWord& word)
{
    const std::string_view partOfSpeech = stringView(word.json(), "partOfSpeech");
    return partOfSpeech == "phrase" || partOfSpeech == "sentence";
}

// The order of the tests matters, since a card can fit several of them and the first match
// decides. The kinds tested before the Arabic word rule return even an empty result, so the card's
// own "answers" list is not consulted for them.
QStringList answers(const Flashcard* card, const StudyWord& word)
{
    if (verbMeaning(card))
        return chineseMeaningAnswers(card, word, true);
    if (arabicVerbCard(card))
        return arabicVerbAnswers(card, word);
    if (arabicFeminine(card))
        return arabicFeminineAnswers(word);
    if (markedPlural(card))
        return markedPluralAnswers(word);
    // A multi card has one answer text, and only if it has any correct choices at all.
    if (multiCard(card))
        return multiAnswers(card).isEmpty() ? QStringList() : QStringList{choiceFeedback(card)};
    if (typeIs(card, "isSeparable")) {
        const Json* separable = word.value("isSeparable");
        // The boolean becomes the word "true" or "false"; a value of another type gives no answer.
        if (separable && separable->is_boolean())
            return {separable->get<bool>() ? u"true"_s : u"false"_s};
        return {};
    }
    if (languageIs(card, "Arabic") && (typeIs(card, "word") || typeIs(card, "dictation"))) {
        // Only a missing or blank "ipa" line falls through to the rules below; an empty list found
        // here is returned as it is.
        if (auto arabic = arabicWordAnswers(word))
            return *arabic;
    }
    // Custom cards stop here even with an empty list, so the word record does not supply an answer
    // for them.
    if (customCard(card))
        return explicitAnswers(card);
    if (QStringList own = explicitAnswers(card); !own.isEmpty())
        return own;
    if (reverseVerb(card))
        return splitForm(word.value("word"), false);
    if (const std::optional<QString> field = formDictationField(card))
        return splitForm(word.value(toStd(*field)), false);
    if (grammarText(card) || grammarChoice(card)) {
        // The card type doubles as the name of the field in the word record.
        const std::string type = toStd(cardType(card));
        const Json* value = word.value(type);
        if (type == "pastParticiple" && languageIs(card, "French") && value && value->is_string()) {
            QString form = jsonString(*value);
            const qsizetype feminine = form.indexOf(u"(e)"_s);
            // The optional feminine ending is taken out before splitting, so "allé(e)" accepts
            // "allé". Only the first "(e)" is removed.
            if (feminine >= 0)
                form.remove(feminine, 3);
            return splitString(form.trimmed(), false);
        }
        return splitForm(value, false);
    }
    if (!genderCard(card) && !pluralCard(card) && !feminineCard(card)) {
        // A card that is not of type "word" asks for the Chinese meaning, unless it is a listening
        // card other than dictationChinese; what remains asks for the headword.
        if (!typeIs(card, "word") && (!listening(card) || dictationChinese(card)))
            return chineseMeaningAnswers(card, word, false);
        return headwordAnswers(card, word);
    }
    // "plural" is the fallback for plural cards of other types. These form answers are freed of
    // repeats, unlike the verb and grammar forms above.
    const char* key = typeIs(card, "gender")    ? "gender"
        : feminineCard(card)                    ? "feminine"
        : typeIs(card, "pluralFeminine")        ? "pluralFeminine"
                                                : "plural";
    return splitForm(word.value(key), true);
}

} // namespace qv::answers
