#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QColor;

namespace qv {

class Flashcard;
class StudyWord;

namespace answers {

// Texts longer than this many code points are not aligned.
inline constexpr qsizetype kDifferenceLimit = 512;

// One shown character of the learner's answer (or the whole answer when it is not aligned).
struct DifferencePiece {
    QString text;
    bool marked = false; // wrong, superfluous or missing
    bool operator==(const DifferencePiece&) const = default;
};

// The typed text aligned, code point by code point, against the closest accepted answer: matching
// characters plain, wrong and extra ones marked, a marked placeholder for each missing one. In the
// dark theme placeholders and marked blanks read "␣".
QList<DifferencePiece> answerDifference(const QString& typed, const QStringList& answers, bool dark);

// Rich text of the pieces: marked ones on pink (dark theme: light pink, dark red, bold).
QString differenceHtml(const QList<DifferencePiece>& pieces, bool dark);

// The alignment of a wrong single-answer card's answer, in the form the match compared (framed on
// a framed superlative), against the card's accepted answers.
QList<DifferencePiece> wrongAnswerDifference(const Flashcard* card, const StudyWord& word, const QString& answer,
                                             bool dark);

// The "您的答案：" line of a wrong single-answer card as rich text, in `colour` (white in the dark
// theme), carrying `wrongAnswerDifference`.
QString wrongAnswerFeedback(const Flashcard* card, const StudyWord& word, const QString& answer, const QColor& colour,
                            bool dark);

// Whether a submitted single-answer card shows that line.
bool showsWrongAnswerFeedback(const Flashcard* card, bool answered, bool correct, bool hideAnswerFeedBack,
                              const QString& answer);

} // namespace answers
} // namespace qv
