/*
 * Decides whether an answer is right. matchesAnswer sends the text down a fixed chain of card
 * kinds, and the first that fits settles the result with its own degree of tolerance: exact
 * equality, swapped quotes, or texts compared after normalising. validateArray instead checks
 * several blanks against a card's rows in any order, looking each blank up among the forms the
 * rows accept. Both only judge and change neither the card nor the typed text.
 */
#include "features/study/flashcard/answers/answer_matching.h"

#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/answer_text.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/models/conjugation_row.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qv::answers {

using namespace Qt::StringLiterals;

namespace {

constexpr QChar kApostrophe = u'\'';
constexpr QChar kRightQuote = u'’';
constexpr QChar kLeftQuote = u'‘';

bool anyOf(const QStringList& list, auto test)
{
    return std::any_of(list.cbegin(), list.cend(), test);
}

QString withQuote(QString text, QChar quote)
{
    return text.replace(kApostrophe, quote);
}

// Runs of three or more "." and runs of "…" each become one "…".
QString collapseEllipses(const QString& text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = text.at(i);
        if (c == u'.' || c == u'…') {
            qsizetype end = i;
            // A run holds one kind of character: ".." is kept, "...." becomes one "…", and "..…"
            // is read as two runs.
            while (end < size && text.at(end) == c)
                ++end;
            if (c == u'…' || end - i >= 3)
                result.append(u'…');
            else
                result.append(QStringView(text).sliced(i, end - i));
            i = end;
        } else {
            result.append(c);
            ++i;
        }
    }
    return result;
}

bool customMatches(const Flashcard* card, const QString& typed)
{
    // Each form changes one mark, at its first place, and the changes do not add up: the typed
    // "a,b?" fits the answer "a，b?" but not "a，b？".
    const QString forms[] = {
        typed,
        replaceFirst(typed, u",", u"，"),
        replaceFirst(typed, u"?", u"？"),
        replaceFirst(typed, u"，", u","),
        replaceFirst(typed, u"？", u"?"),
        replaceFirst(typed, u".", u"。"),
    };
    return anyOf(explicitAnswers(card), [&](const QString& answer) {
        if (std::find(std::cbegin(forms), std::cend(forms), answer) != std::cend(forms))
            return true;
        return endsWithAnyOf(answer, u".,?!") && answer.chopped(1) == typed;
    });
}

bool explicitMatches(const QStringList& explicitList, const QString& typed)
{
    const QString typedForm = normalizeExplicitAnswer(typed);
    return anyOf(explicitList, [&](const QString& answer) {
        const QString form = normalizeExplicitAnswer(answer);
        if (form == typedForm)
            return true;
        // The final mark is optional one way only: the answer "Ja!" takes a typed "Ja", but the
        // answer "Ja" does not take "Ja!". An answer that is nothing but a mark is empty once
        // stripped and is left out here.
        const QString stripped = stripTrailingPunctuation(form);
        return !stripped.isEmpty() && stripped == typedForm;
    });
}

bool headwordMatches(const QStringList& accepted, const StudyWord& word, const QString& typed)
{
    const QString t = normalize(typed);
    const bool sentence = isPhraseOrSentence(word);
    const QString typedForm = sentence ? normalizeExplicitAnswer(t) : QString();
    return anyOf(accepted, [&](const QString& answer) {
        const QString u = normalize(answer);
        if (t == u)
            return true;
        if (!sentence)
            return false;
        const QString answerForm = normalizeExplicitAnswer(u);
        if (typedForm == answerForm)
            return true;
        // The answer "Gut." also takes "Gut" and "Gut!", as one final mark comes off both sides.
        // An answer without a final mark takes no added one.
        return endsWithAnyOf(answerForm, u".,!?")
            && stripTrailingPunctuation(typedForm) == stripTrailingPunctuation(answerForm);
    });
}

} // namespace

// Accents used as apostrophes and the en dash are folded here but not in normalizeExplicitAnswer,
// so headwordMatches runs a sentence through both, this one first.
QString normalize(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c == kRightQuote || c == kLeftQuote || c == u'´' || c == u'`')
            c = kApostrophe;
        else if (c == u'–')
            c = u'-';
    }
    return result.simplified();
}

QString normalizeExplicitAnswer(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c == kRightQuote || c == kLeftQuote)
            c = kApostrophe;
        else if (c == u'，')
            c = u',';
        else if (c == u'。')
            c = u'.';
        else if (c == u'！')
            c = u'!';
        else if (c == u'？')
            c = u'?';
    }
    // Collapsing follows the replacement, so "。。。" has become "..." by now and ends as one "…".
    return collapseEllipses(result).simplified();
}

QString normalizeChineseSentence(const QString& text)
{
    QString result = text;
    // The marks go before the blanks are tidied, so "好 ！ 吗" keeps a single blank. Commas stay and
    // still have to agree.
    result.removeIf([](QChar c) {
        return c == u'！' || c == u'!' || c == u'？' || c == u'?' || c == u'。' || c == u'.';
    });
    return result.simplified();
}

QString stripTrailingPunctuation(const QString& text)
{
    // Takes off one mark only: "Ja?!" becomes "Ja?". Text without a final mark comes back as it
    // is, untrimmed.
    if (!endsWithAnyOf(text, u".,!?"))
        return text;
    return text.chopped(1).trimmed();
}

QString matchedForm(const Flashcard* card, const QString& typed)
{
    // A blank field would become "am en", so matchesAnswer turns blank text away before it calls
    // this.
    return framedSuperlative(card) ? u"am "_s + typed + u"en"_s : typed;
}

bool matchesAnswer(const Flashcard* card, const StudyWord& word, const QString& typed)
{
    if (multiCard(card)) {
        return !multiAnswers(card).isEmpty() && typed != kDontKnowOption
            && typed.trimmed() == choiceCorrect(card);
    }
    if (typed.trimmed().isEmpty())
        return false;
    if (markedPlural(card) || arabicFeminine(card) || arabicVerbCard(card) || verbMeaning(card))
        return answers(card, word).contains(typed);
    if (customCard(card))
        return customMatches(card, typed);
    if (genderCard(card)) {
        if (typed == kDontKnowGender)
            return false;
        const QString label = genderLabel(card, typed);
        return anyOf(answers(card, word), [&](const QString& a) { return a == typed || a == label; });
    }
    if (extendedCard(card)) {
        const bool reverse = reverseVerb(card);
        // Quotes are swapped in the answer, all of them at once: "it's" takes "it’s", while a
        // typed text that mixes quote styles fails.
        return anyOf(answers(card, word), [&](const QString& a) {
            return a == typed
                || (reverse && (withQuote(a, kRightQuote) == typed || withQuote(a, kLeftQuote) == typed));
        });
    }
    if (grammarText(card)) {
        const QString compared = matchedForm(card, typed);
        return anyOf(answers(card, word),
                     [&](const QString& a) { return a == compared || withQuote(a, kRightQuote) == compared; });
    }
    if (pluralCard(card) || feminineCard(card)) {
        return anyOf(answers(card, word),
                     [&](const QString& a) { return a == typed || withQuote(a, kRightQuote) == typed; });
    }
    if (languageIs(card, "Arabic") && (typeIs(card, "word") || typeIs(card, "dictation")))
        return answers(card, word).contains(typed);
    // When explicitAnswers yields anything, it alone decides, and the list from answers(card,
    // word) is not tried afterwards.
    if (const QStringList own = explicitAnswers(card); !own.isEmpty())
        return explicitMatches(own, typed);
    const QStringList accepted = answers(card, word);
    // Of the cards left, those of type "word" and listening cards other than Chinese dictation go
    // on to headwordMatches. The rest need an exact match, loosened for phrases and sentences
    // only.
    if (!typeIs(card, "word") && (!listening(card) || dictationChinese(card))) {
        if (accepted.contains(typed))
            return true;
        if (!isPhraseOrSentence(word))
            return false;
        const QString sentence = normalizeChineseSentence(typed);
        // A typed "？！" shrinks to nothing and must not fit an answer that does the same.
        return !sentence.isEmpty()
            && anyOf(accepted, [&](const QString& a) { return normalizeChineseSentence(a) == sentence; });
    }
    return headwordMatches(accepted, word, typed);
}

QSet<QString> arrayVariants(const QString& answer)
{
    static const QStringView marks[] = {u".", u"。", u"!", u"！"};
    QSet<QString> forms{answer};
    // "Komm!" gives "Komm.", "Komm。" and "Komm！". A mark the text lacks changes nothing, and the
    // set drops the repeats.
    for (const QStringView from : marks) {
        for (const QStringView to : marks)
            forms.insert(replaceFirst(answer, from, to));
    }
    forms.insert(replaceFirst(answer, u"，", u","));
    forms.insert(replaceFirst(answer, u",", u"，"));
    forms.insert(replaceFirst(answer, u"？", u"?"));
    forms.insert(replaceFirst(answer, u"?", u"？"));
    forms.insert(replaceFirst(answer, u"'", u"’"));
    if (endsWithAnyOf(answer, u".,?!。，？！"))
        forms.insert(answer.chopped(1));
    // "a/" also yields an empty form, which validateArray never looks up since it skips blank
    // input.
    for (const QString& piece : answer.split(u'/'))
        forms.insert(piece.trimmed());
    return forms;
}

ArrayCheck validateArray(const Flashcard* card, const QList<ConjugationRow>& rows, const QStringList& rowAnswers)
{
    const qsizetype n = rows.size();
    ArrayCheck check;
    check.rowResults = QList<bool>(n, false);
    check.rowFeedback = QStringList(n, QString());

    // Each row's accepted forms are worked out once, and each form lists the rows that accept it
    // in order: an answer takes the first free row that accepts it, and a card of thousands of
    // rows is checked in linear time. A row's piece is compared trimmed, as the typed answer is
    // ("rot, blau" gives " blau").
    const bool singleMasdar = masdarCard(card) && n == 1;
    QHash<QString, QList<qsizetype>> rowsByForm;
    for (qsizetype j = 0; j < n; ++j) {
        const QStringList& accepted = rows.at(j).answers();
        if (accepted.isEmpty())
            continue;
        QSet<QString> forms;
        // A single verbal-noun row accepts each of its answers but no punctuation variants; other
        // rows accept the variants of their first answer alone.
        if (singleMasdar) {
            for (const QString& a : accepted)
                forms.insert(a.trimmed());
        } else {
            forms = arrayVariants(accepted.first().trimmed());
        }
        for (const QString& form : forms)
            rowsByForm[form].append(j);
    }
    QList<bool> taken(n, false);
    QHash<QString, qsizetype> nextCandidate;

    const qsizetype submitted = std::min(n, rowAnswers.size());
    for (qsizetype i = 0; i < submitted; ++i) {
        const QString s = rowAnswers.at(i).simplified();
        if (s.isEmpty())
            continue;
        const auto candidates = rowsByForm.constFind(s);
        if (candidates == rowsByForm.cend())
            continue;
        // Taken rows are never freed, so the position in a form's list only moves forward. With
        // two rows that accept "rot", the first "rot" takes one, the second the other, and a third
        // is wrong.
        qsizetype& next = nextCandidate[s];
        while (next < candidates->size() && taken.at(candidates->at(next)))
            ++next;
        if (next == candidates->size())
            continue;
        taken[candidates->at(next)] = true;
        // Indexed by the blank, not by the row it took.
        check.rowResults[i] = true;
        check.rowFeedback[i] = s;
    }
    // Runs after all blanks are matched, so a row that a later blank took is not shown as missed.
    // Each right blank took one row, so as many rows are free as blanks are wrong. For the rows
    // "rot" and "blau" and the blanks "blau" and "gelb", the second blank shows "rot".
    qsizetype firstFree = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (check.rowResults.at(i))
            continue;
        while (firstFree < n && taken.at(firstFree))
            ++firstFree;
        if (firstFree == n)
            break;
        taken[firstFree] = true;
        check.rowFeedback[i] = rows.at(firstFree).answers().join(u" 或 "_s);
    }
    // A card without rows has nothing that was answered: it is never right.
    check.correct = n > 0 && std::all_of(check.rowResults.cbegin(), check.rowResults.cend(), [](bool ok) { return ok; });
    return check;
}

} // namespace qv::answers
