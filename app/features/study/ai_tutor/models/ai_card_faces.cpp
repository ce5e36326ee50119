/*
 * Turns a card into two HTML faces and a JSON description of its layout. The card falls into one
 * of three shapes, tested in this order: conjugation rows, choices, or a single input. Each branch
 * extends front and back side by side, the front with blanks or open choices and the back with the
 * answers, while collecting the same content as data for the layout. Without an active word the
 * card's stored question and answers stand in for the computed ones.
 */
#include "features/study/ai_tutor/models/ai_card_faces.h"

#include "core/html/html_node.h"
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/answers/question_text.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

namespace qv::answers {

using namespace Qt::StringLiterals;

namespace {

const QString kBlank = u"____"_s;
const QString kOr = u" 或 "_s;

bool hasArabicScript(const QString& text)
{
    for (const QChar c : text) {
        // Only the block U+0600 to U+06FF is tested; one such character is enough.
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    }
    return false;
}

QString joinEscaped(const QStringList& texts)
{
    QStringList escaped;
    // Each text is escaped before joining, so "a<b" and "c" become "a&lt;b 或 c".
    for (const QString& text : texts)
        escaped.append(escapeFaceText(text));
    return escaped.join(kOr);
}

Json textList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(toStd(text));
    return list;
}

// The question that opens both faces: the HTML question of choice and array cards as the screen
// renders it, otherwise the question the screen writes.
QString faceQuestion(const Flashcard* card, const std::optional<StudyWord>& word)
{
    // Computing the question needs a word, so without one the stored text is used, or an empty
    // string.
    if (!word)
        return card->question().value_or(QString());
    if (multiCard(card) || typeIs(card, "array")) {
        if (underlineCard(card))
            return underlineQuestion(card, card->question().value_or(QString()));
        // "question_english" is read only when the card has no question of its own.
        return card->question().value_or(jsonOptionalString(card->json(), "question_english").value_or(QString()));
    }
    return question(card, *word);
}

QString initialText(const Flashcard* card, const std::optional<StudyWord>& word)
{
    if (!word)
        return {};
    // The word is given as starting text for plural kinds outside Arabic, for comparatives and for
    // framed superlatives; the other cards start empty.
    const bool plural = typeIs(card, "plural") || typeIs(card, "pluralFeminine") || typeIs(card, "pluralWithMark");
    if ((plural && !languageIs(card, "Arabic")) || typeIs(card, "comparativ") || framedSuperlative(card))
        return word->word().value_or(QString());
    return {};
}

} // namespace

// Works character by character, so the "&" of an entity it has just written is not escaped again.
// Calling it twice on the same text would: "<" becomes "&lt;" and then "&amp;lt;".
QString escapeFaceText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += u"&amp;"_s; break;
        case '<': out += u"&lt;"_s; break;
        case '>': out += u"&gt;"_s; break;
        case '"': out += u"&quot;"_s; break;
        case '\'': out += u"&#39;"_s; break;
        case '/': out += u"&#47;"_s; break;
        default: out += c;
        }
    }
    return out;
}

Json aiCardFaces(const Flashcard* card, const std::optional<StudyWord>& word, const AnswerPreparation& preparation,
                 const PronunciationLookup& pronunciation)
{
    const QString q = faceQuestion(card, word);
    const bool multi = multiCard(card);
    const bool gender = genderCard(card);
    const bool rows = conjugation(card);
    const QStringList accepted = word ? answers(card, *word) : card->answers();
    // Two lists are kept for gender cards: the raw answers are compared with the raw options
    // further down, while the labelled copy is what the back and the layout show.
    QStringList shownAnswers = accepted;
    if (gender) {
        for (QString& answer : shownAnswers)
            answer = genderLabel(card, answer);
    }

    QString front = u"<div>"_s + q + u"</div>"_s;
    // The back starts as a copy, so both faces open with the same question.
    QString back = front;
    Json rowList = Json::array();
    Json choiceList = Json::array();

    if (rows) {
        front += u"<table><tbody>"_s;
        back += u"<table><tbody>"_s;
        const bool array = arrayCard(card);
        for (const ConjugationRow& row : preparation.rows) {
            const QString label = u"<tr><th>"_s + escapeFaceText(row.label()) + u"</th><td>"_s;
            // The front row shows the given word and a blank, the back row the answers under the
            // same label.
            front += label + escapeFaceText(row.word()) + u" "_s + kBlank + u"</td></tr>"_s;
            back += label + joinEscaped(row.answers()) + u"</td></tr>"_s;
            // Array cards decide the direction row by row from the first answer, and a row without
            // answers is left to right. Other cards follow the card's language.
            const bool rtl = array ? !row.answers().isEmpty() && hasArabicScript(row.answers().first())
                                   : languageIs(card, "Arabic");
            rowList.push_back({{"label", toStd(row.label())},
                               {"initial", toStd(row.word())},
                               {"answers", textList(row.answers())},
                               {"rtl", rtl}});
        }
        front += u"</tbody></table>"_s;
        back += u"</tbody></table>"_s;
    } else if (choiceCard(card)) {
        // Multiple choice takes the options in the prepared order, so the remembered card lists
        // them as the screen did.
        const QStringList options = multi ? preparation.options : genderChoices(card);
        const bool withIpa = multiPronunciation(card);
        const QString language = cardLanguage(card);
        for (const QString& option : options) {
            // A multiple-choice option is trimmed before it is compared with the correct one. A
            // gender option is looked up among the accepted answers, and without a word none is
            // marked correct.
            const bool correct = multi ? option.trimmed() == choiceCorrect(card) : word && accepted.contains(option);
            // Multiple-choice options are already HTML and go in as they are; gender labels are
            // plain text and are escaped.
            const QString label = multi ? (option == kDontKnowOption ? u"I don't know 😔"_s : option)
                                        : escapeFaceText(genderLabel(card, option));
            front += u"<div>○ "_s + label + u"</div>"_s;
            back += u"<div>"_s + (correct ? u"✓"_s : u"○"_s) + u" "_s + label + u"</div>"_s;
            Json ipa = nullptr;
            if (withIpa && option != kDontKnowOption && pronunciation) {
                // The lookup expects plain text, so the option's markup is stripped first. An
                // empty result leaves "ipa" null.
                const QString found = pronunciation(language, html::fragmentText(option).trimmed());
                if (!found.isEmpty())
                    ipa = toStd(found);
            }
            choiceList.push_back({{"label", toStd(multi ? option : genderLabel(card, option))},
                                  {"unknown", option == kDontKnowGender},
                                  {"ipa", ipa},
                                  {"correct", correct}});
        }
        if (multi)
            back += u"<p>正确答案："_s + choiceFeedback(card) + u"</p>"_s;
        else if (word)
            back += u"<p>正确答案："_s + joinEscaped(shownAnswers) + u"</p>"_s;
    } else {
        // A framed superlative keeps its fixed parts around the blank; other input cards show the
        // blank alone.
        front += u"<p>"_s + (framedSuperlative(card) ? u"am ____ en"_s : kBlank) + u"</p>"_s;
        back += u"<p>"_s + joinEscaped(accepted) + u"</p>"_s;
    }

    // An Arabic card is not enough for right to left: the kinds excluded here stay left to right.
    const bool rtl = languageIs(card, "Arabic") && !dictationChinese(card) && !verbMeaning(card)
                     && !typeIs(card, "meaningChinese");
    Json display = {
        {"question", toStd(q)},
        {"html", multi || typeIs(card, "array")},
        {"listening", listening(card)},
        {"array", arrayCard(card)},
        {"multi", multi},
        {"kind", rows ? "rows" : (choiceCard(card) ? "choice" : "input")},
        {"framed", framedSuperlative(card)},
        {"rtl", rtl},
        {"initial", toStd(initialText(card, word))},
        {"feedback", multi ? Json(toStd(choiceFeedback(card))) : Json(nullptr)},
        {"rows", rowList},
        {"choices", choiceList},
        {"answers", textList(shownAnswers)},
    };
    // The layout is stored as a JSON string inside the result, so all three values are strings and
    // a reader has to parse "display" once more.
    return {{"front", toStd(front)}, {"back", toStd(back)}, {"display", display.dump()}};
}

} // namespace qv::answers
