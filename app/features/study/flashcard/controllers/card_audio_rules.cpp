/*
 * Decides, from a card and its word record, which audio belongs to the card, without loading or
 * playing anything. Small tests on the card's type feed two larger decisions: answerAudio picks
 * what a right answer plays, and preparation picks what can be loaded before the answer is given.
 * Both read addresses from word fields named after the type plus "Audio", and both turn to
 * generated audio when certain kinds have no recording. The type lists overlap, so the order of
 * the tests is part of the rules. Nothing is kept between calls except constant patterns and
 * lists.
 */
#include "features/study/flashcard/controllers/card_audio_rules.h"

#include "core/audio/audio_urls.h"
#include "core/config.h"
#include "core/json.h"
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QRegularExpression>
#include <QUrl>

#include <initializer_list>
#include <string_view>

namespace qv::cardaudio {

namespace {

using namespace Qt::StringLiterals;

bool typeOneOf(const Flashcard* card, std::initializer_list<std::string_view> types)
{
    for (const std::string_view type : types) {
        if (answers::typeIs(card, type))
            return true;
    }
    return false;
}

// A word field that holds a non-empty text.
std::optional<QString> field(const StudyWord& word, const QString& key)
{
    const auto value = jsonOptionalString(word.json(), toStd(key));
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

// Type "plural" gives "pluralAudio". Gender cards must not come through here for their recording:
// they would get "genderAudio", while the word record is read under "genderedAudio".
QString typeAudioKey(const Flashcard* card)
{
    return answers::cardType(card) + u"Audio"_s;
}

// True only for a non-empty array; a missing card, a missing field, another JSON type and an empty
// array all count as no answers.
bool hasCardAnswers(const Flashcard* card)
{
    const Json* answers = card ? card->value("answers") : nullptr;
    return answers && answers->is_array() && !answers->empty();
}

// The recording of a gender, plural or feminine card by its kind.
QString formAudioKey(const Flashcard* card)
{
    if (answers::typeIs(card, "gender"))
        return u"genderedAudio"_s;
    if (answers::feminineCard(card))
        return u"feminineAudio"_s;
    if (answers::typeIs(card, "pluralFeminine"))
        return u"pluralFeminineAudio"_s;
    // Plural is the fallback and is not tested for, so callers pass only gender, plural or
    // feminine cards.
    return u"pluralAudio"_s;
}

bool arabicFormCard(const Flashcard* card)
{
    return answers::languageIs(card, "Arabic")
        && (answers::pluralCard(card) || answers::feminineCard(card) || answers::markedPlural(card));
}

} // namespace

// Several of these types are also in additionalFormTts or verbFormTts. Callers that test this list
// first therefore apply the stricter checks of ordinaryRecording to them.
bool ordinaryRecordingType(const Flashcard* card)
{
    return typeOneOf(card, {"gender", "plural", "feminine", "pluralFeminine", "pastParticiple", "pastTense",
                            "comparativ", "superlativ"});
}

bool answerTts(const Flashcard* card)
{
    return answers::customCard(card) || typeOneOf(card, {"Akk", "Dat"});
}

bool additionalFormTts(const Flashcard* card)
{
    return typeOneOf(card, {"pluralFeminine", "comparativ", "superlativ", "pastTenseToInfinite",
                            "pastParticipleToInfinite"});
}

bool verbFormTts(const Flashcard* card)
{
    return typeOneOf(card, {"pastTense", "pastParticiple"});
}

bool conjugationFeedbackAudio(const Flashcard* card)
{
    return !answers::arrayCard(card)
        && typeOneOf(card, {"presentTenseConjugation", "pastTenseConjugation", "konjunktivI", "konjunktivII",
                            "imperativ", "indicatifPresent", "indicatifImparfait", "indicatifPasseSimple",
                            "indicatifFuturSimple", "sujonctifPresent", "conditionnelPresent", "indicativoPresente",
                            "indicativoImperfecto", "indicativoFuturo", "indicativoCondicional",
                            "indicativoPerfecto", "subjuntivoPresente", "subjuntivoImperfecto",
                            "imperativoAfirmativo", "imperativoNegativo"});
}

// The additional forms are taken out even when the card is Arabic, so that they go on to a
// recording or generated audio instead of the plain word.
bool arabicOriginalWordAudio(const Flashcard* card)
{
    return arabicFormCard(card) && !additionalFormTts(card);
}

bool hasRowFeedbackAudio(const Flashcard* card, const QList<bool>& rowResults, qsizetype row)
{
    if (answers::arrayCard(card)) {
        static const QStringList languages{u"English"_s, u"French"_s,   u"Spanish"_s,
                                           u"German"_s,  u"Japanese"_s, u"Arabic"_s};
        // The range test comes before the lookup because the row may have no result yet: with two
        // results, row 2 gives false instead of reading past the end.
        return languages.contains(answers::cardLanguage(card)) && row >= 0 && row < rowResults.size()
            && rowResults.at(row);
    }
    // Here neither the row number nor its result is looked at, so a wrong row offers audio too.
    return conjugationFeedbackAudio(card);
}

bool playsAnswerAfterCheck(const Flashcard* card)
{
    if (!card)
        return false;
    // Row cards are settled completely here, so the exclusions below apply only to the other
    // cards.
    if (answers::conjugation(card))
        return answers::masdarCard(card);
    return !answers::typeIs(card, "dictation") && !answers::dictationChinese(card) && !answers::multiCard(card);
}

std::optional<QString> ordinaryRecording(const Flashcard* card, const StudyWord& word)
{
    // A card with explicit answers gets no recording at all, even if the word has one; answerAudio
    // then falls back to generated audio.
    if (!answers::explicitAnswers(card).isEmpty())
        return std::nullopt;
    const QString key = answers::typeIs(card, "gender") ? u"genderedAudio"_s : typeAudioKey(card);
    static const QRegularExpression web(u"^https?://"_s, QRegularExpression::CaseInsensitiveOption);
    const auto value = jsonOptionalString(word.json(), toStd(key));
    // A value without the http or https scheme, such as "clip.mp3", counts as no recording. The
    // scheme may be in upper or lower case.
    if (!value || !web.match(*value).hasMatch())
        return std::nullopt;
    return value;
}

AnswerAudio answerAudio(const Flashcard* card, const StudyWord& word)
{
    using Kind = AnswerAudio::Kind;
    if (!card)
        return {};
    if (answers::grammarChoice(card))
        return {Kind::word, {}};
    // Grammar cards outside the three spoken kinds end here: they have a recording or stay silent.
    // Those kinds must go on, because for them a missing recording leads to generated audio.
    if (answers::grammarText(card) && !verbFormTts(card) && !additionalFormTts(card) && !answerTts(card)) {
        if (const auto url = field(word, typeAudioKey(card)))
            return {Kind::recording, *url};
        return {};
    }
    // Must come before the form test below. An Arabic plural card matches that one too and would
    // get a form recording or generated audio instead of the word.
    if (arabicOriginalWordAudio(card))
        return {Kind::word, {}};
    if (answers::genderCard(card) || answers::pluralCard(card) || answers::feminineCard(card) || answerTts(card)
        || verbFormTts(card) || additionalFormTts(card)) {
        std::optional<QString> recording;
        // The first matching branch wins. A "pastTense" card is both an ordinary recording type
        // and a verb form, so it is handled here, and only an http(s) address on a card without
        // explicit answers counts as its recording.
        if (ordinaryRecordingType(card))
            recording = ordinaryRecording(card, word);
        else if (answerTts(card))
            recording.reset();
        else if (additionalFormTts(card))
            recording = answers::typeIs(card, "pluralFeminine") ? field(word, u"pluralFeminineAudio"_s) : std::nullopt;
        else if (verbFormTts(card))
            recording = hasCardAnswers(card) ? std::nullopt : field(word, typeAudioKey(card));
        else
            recording = field(word, formAudioKey(card));
        if (recording && !recording->isEmpty())
            return {Kind::recording, *recording};
        // For instance, a "plural" card that is not Arabic and whose "pluralAudio" is "clip.mp3"
        // ends here, since the scheme test rejected the value.
        return {Kind::generated, {}};
    }
    return {Kind::word, {}};
}

// Punctuation and blanks are removed before the test, so several words may pass as one: "ist
// gegangen" becomes "istgegangen" and is accepted. "3 Tage" fails because it begins with a digit,
// "été" because é is not among the letters, and "?!" because nothing is left.
bool speakableAnswer(const QString& answer)
{
    static const QRegularExpression dropped(u"[\\s?.'’,/#!$%^&*;:{}=\\-_~()`]"_s);
    static const QRegularExpression word(u"\\A[a-zßüöä_][a-z0-9ßüöä_]*\\z"_s, QRegularExpression::CaseInsensitiveOption);
    QString text = answer;
    text.remove(dropped);
    return word.match(text).hasMatch();
}

// The typed answer is part of the key on answer cards because each answer has its own clip: card
// "c1" with "dem" gives "c1:dem". On other cards the id is enough.
QString generatedAudioKey(const Flashcard* card, const QString& cardId, const QString& answer)
{
    return answerTts(card) ? cardId + u":"_s + answer : cardId;
}

// Follows the same preferences as answerAudio where it can, but runs when the card is shown. Audio
// that depends on the typed answer is therefore left out at the start.
Preparation preparation(const Flashcard* card, const StudyWord& word, bool audioRegionKnown)
{
    if (!card || answers::multiCard(card) || (answers::conjugation(card) && !answers::masdarCard(card))
        || answerTts(card))
        return {};
    std::optional<QString> url;
    // Arabic cards that play the word itself are kept out here, so that a form recording is not
    // loaded for them.
    if (ordinaryRecordingType(card) && !arabicOriginalWordAudio(card)) {
        url = ordinaryRecording(card, word);
    } else if (additionalFormTts(card)) {
        url = answers::typeIs(card, "pluralFeminine") ? field(word, u"pluralFeminineAudio"_s) : std::nullopt;
    } else if (answers::grammarText(card)) {
        if (!(verbFormTts(card) && hasCardAnswers(card)))
            url = field(word, typeAudioKey(card));
    } else if (answers::grammarChoice(card) || arabicFormCard(card)
               || !(answers::genderCard(card) || answers::pluralCard(card) || answers::feminineCard(card))) {
        // A form dictation names its own field, and that field decides alone: if its audio is
        // missing, the word's sources are not tried in its place.
        if (const auto form = answers::formDictationField(card)) {
            // The word's sources are read only once the audio region is known. Until then the
            // address stays empty and the checks below decide.
            url = field(word, *form + u"Audio"_s);
        } else if (audioRegionKnown) {
            const QStringList sources = wordAudioSources(word.json());
            if (!sources.isEmpty())
                url = sources.first();
        }
    } else {
        url = field(word, formAudioKey(card));
    }
    if (url && !url->isEmpty())
        return {*url, false};
    // Case cards are not listed because answerTts has already returned for them.
    static const std::initializer_list<std::string_view> generatedTypes{
        "gender",         "plural",      "feminine",   "pastTense",           "pastParticiple",
        "pluralFeminine", "comparativ",  "superlativ", "pastTenseToInfinite", "pastParticipleToInfinite"};
    // Generated audio is requested by card id, so a card without one prepares nothing. A
    // "pastTenseToInfinite" card with an id has no recording field and always comes to this point.
    const bool hasId = card->id().has_value();
    if (hasId && typeOneOf(card, generatedTypes) && !arabicOriginalWordAudio(card))
        return {{}, true};
    return {};
}

// The clip is found by its file name, so the spelling of the option has to match exactly, down to
// how an umlaut is encoded.
QString multiAudioUrl(const Flashcard* card, const QString& option)
{
    QString text = option;
    const std::pair<QString, QString> spellings[] = {
        {u"Café"_s, u"Cafee"_s},
        {u"mögen"_s, u"mo\u0308gen"_s},
        {u"Lektüre"_s, u"Lektu\u0308re"_s},
        {u"Pläne"_s, u"Pla\u0308ne"_s},
    };
    // The umlaut entries replace one precomposed letter by the base letter and U+0308: "Pläne"
    // ends as "Pla%CC%88ne". The search covers the whole option, so "Pläne machen" changes too,
    // while a word outside the table, such as "schön", keeps its letter and gives "sch%C3%B6n".
    for (const auto& [from, to] : spellings) {
        const qsizetype at = text.indexOf(from);
        if (at >= 0)
            text.replace(at, from.size(), to);
    }
    const QString& storage = answers::languageIs(card, "French") ? config().cardAudio.frenchPronunciationStorage
                                                                  : config().cardAudio.pronunciationStorage;
    // As a URI component: letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(text, "!*'()");
    return storage + u"/"_s + QString::fromLatin1(encoded) + u".mp3"_s;
}

} // namespace qv::cardaudio
