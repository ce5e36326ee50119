#pragma once

#include <QList>
#include <QString>

namespace qv {

enum class DictationMark {
    plain = 0,   // a right character of the answer, or the answer's own punctuation
    wrong = 1,   // a character of the answer that is wrong or in excess
    missing = 2, // correct content that the answer lacks or got wrong, in round brackets
};

// One run of text with one mark. Adjacent characters of the answer with the same mark form one
// segment; the brackets of missing content and the spaces around them stand alone.
struct DictationSegment {
    DictationMark mark = DictationMark::plain;
    QString text;

    friend bool operator==(const DictationSegment&, const DictationSegment&) = default;
};

// How a revealed answer differs from the sentence: the outcome, the form of the sentence it was
// compared with and the marked segments. Made once per answer; the screen only paints it.
struct DictationAnswerDifference {
    enum class Outcome {
        noAnswer,  // nothing significant was typed: only the sentence is shown
        correct,   // the answer is right: no difference is shown
        different, // the segments show where the answer differs
    };

    // Above this many significant characters on either side no alignment is made.
    static constexpr qsizetype maxCharacters = 2000;

    Outcome outcome = Outcome::noAnswer;
    // The form of the sentence the answer was aligned with (empty unless `different`).
    QString form;
    QList<DictationSegment> segments;

    // Judges `answer` against `sentence` and, when it is wrong, aligns it with the fitting form.
    static DictationAnswerDifference of(const QString& answer, const QString& sentence, bool arabic);
    // The character alignment of `answer` with `form`. Characters are code points, or for Arabic
    // a letter with its vowel marks; the form's punctuation is ignored, the answer's shown plain.
    static QList<DictationSegment> diff(const QString& answer, const QString& form, bool arabic);
};

} // namespace qv
