/*
 * Works out what a card's answer controls hold before the learner answers. prepareAnswer takes the
 * rows from one of three sources by card kind, orders the options of a multiple-choice card, and
 * sets the first selections and the prefilled text. Each call shuffles anew, so a caller that
 * wants a steady order must keep the result.
 */
#include "features/study/flashcard/answers/answer_preparation.h"

#include "features/study/flashcard/answers/card_json.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/conjugation_spec.h"
#include "features/study/flashcard/models/flashcard.h"

#include <utility>

namespace qv::answers {

using namespace Qt::StringLiterals;

namespace {

const QChar kArabicComma(0x060C);

QList<ConjugationRow> masdarRows(const Json& word)
{
    const QStringList nouns = masdarParts(word);
    QList<ConjugationRow> rows;
    for (const QString& noun : nouns)
        rows.append(ConjugationRow(QString(), QString(), {noun}, false));
    if (nouns.size() != 1)
        return rows;
    if (const std::optional<QString> ipa = jsonOptionalString(word, "ipa")) {
        // A past tense followed by a second word: the verbal noun is also accepted with that word.
        const QStringList past = ipa->section(kArabicComma, 0, 0).trimmed().split(u' ');
        // With "ipa" as "A B، C، N" the one row accepts "N" and "N B", and validateArray tries
        // both because the card has a single row. A double blank after A makes the second part
        // empty, and the row stays as it was.
        if (past.size() >= 2 && !past.at(1).isEmpty())
            rows = {ConjugationRow(QString(), QString(), {nouns.first(), nouns.first() + u' ' + past.at(1)}, false)};
    }
    return rows;
}

QList<ConjugationRow> arrayRows(const Flashcard* card)
{
    const QStringList all = multiAnswers(card);
    QList<ConjugationRow> rows;
    // Splitting an empty text would give one row with an empty answer, so the function ends here
    // with no rows.
    if (all.isEmpty() || all.first().isEmpty())
        return rows;
    for (const QString& piece : all.first().split(u','))
        rows.append(ConjugationRow(QString(), QString(), {piece}, false));
    return rows;
}

QList<ConjugationRow> rowsOf(const Flashcard* card)
{
    if (masdarCard(card))
        return masdarRows(cardWordJson(card));
    if (typeIs(card, "array"))
        return arrayRows(card);
    const Json* word = cardMember(card, "word");
    if (conjugation(card) && word && word->is_object())
        return ConjugationSpec::rows(cardType(card), cardLanguage(card), *word);
    return {};
}

void shuffle(QStringList& list, QRandomGenerator& random)
{
    // Each place from the last down swaps with one at or before it, itself included, so that each
    // order is equally likely. Lists of none or one are left alone.
    for (qsizetype i = list.size() - 1; i > 0; --i)
        std::swap(list[i], list[qsizetype(random.bounded(quint32(i + 1)))]);
}

bool prefilled(const Flashcard* card)
{
    if ((pluralCard(card) || markedPlural(card)) && !languageIs(card, "Arabic"))
        return true;
    return typeIs(card, "comparativ") || framedSuperlative(card);
}

} // namespace

AnswerPreparation prepareAnswer(const Flashcard* card, QRandomGenerator* random)
{
    AnswerPreparation result;
    result.rows = rowsOf(card);
    result.gender = genderChoices(card).first();
    if (multiCard(card)) {
        result.options = choiceAnswers(card);
        if (!underlineCard(card))
            shuffle(result.options, random ? *random : *QRandomGenerator::system());
        // Added after the shuffle so that it stays last.
        result.options.append(kDontKnowOption.toString());
    }
    result.choice = result.options.isEmpty() ? kDontKnowOption.toString() : result.options.first();
    // Without a "word" text the prefill is an empty string, not an absent value.
    if (prefilled(card))
        result.prefill = jsonOptionalString(cardWordJson(card), "word").value_or(QString());
    return result;
}

QStringList masdarParts(const Json& word)
{
    const std::optional<QString> ipa = jsonOptionalString(word, "ipa");
    if (!ipa)
        return {};
    const QStringList parts = ipa->split(kArabicComma);
    // "a، b، c / d" gives "c" and "d"; fewer than three parts give no nouns.
    if (parts.size() < 3)
        return {};
    QStringList nouns;
    for (const QString& piece : parts.at(2).split(u'/')) {
        const QString noun = piece.trimmed();
        if (!noun.isEmpty())
            nouns.append(noun);
    }
    return nouns;
}

} // namespace qv::answers
