#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qv {

class ConjugationRow;
class Flashcard;
class StudyWord;

namespace answers {

// Typographic quotes and accents become "'", the en dash "-", blanks are collapsed and trimmed.
QString normalize(const QString& text);
// Full-width punctuation becomes ASCII, runs of "..." or "…" one "…", blanks collapsed and trimmed.
QString normalizeExplicitAnswer(const QString& text);
// Without "！!？?。." anywhere, blanks collapsed and trimmed.
QString normalizeChineseSentence(const QString& text);
// Without one final ".", ",", "!" or "?", trimmed.
QString stripTrailingPunctuation(const QString& text);

// The text that the match compares for `typed`: on a framed superlative the field's "am " and "en"
// around it, else `typed` itself. The answer difference aligns the same form.
QString matchedForm(const Flashcard* card, const QString& typed);

// Whether `typed` (the submitted option, gender value or normalised field text) is accepted for the
// card; `word` is the word record the screen uses for it. Exact and case-sensitive after the
// normalisations above.
bool matchesAnswer(const Flashcard* card, const StudyWord& word, const QString& typed);

// The accepted forms of one array answer: punctuation variants, without a final mark, its "/" pieces.
QSet<QString> arrayVariants(const QString& answer);

// The check of an array or verbal-noun card, whose blanks may be filled in any order.
struct ArrayCheck {
    QList<bool> rowResults;  // per row: its blank was accepted
    QStringList rowFeedback; // per row: the accepted text, or the answers of a row no blank took
    bool correct = false;
};
ArrayCheck validateArray(const Flashcard* card, const QList<ConjugationRow>& rows, const QStringList& rowAnswers);

} // namespace answers
} // namespace qv
