/*
 * Replaces the first occurrence of a text or tests its last character, for the punctuation
 * comparisons of the answer matching.
 */
#include "features/study/flashcard/answers/answer_text.h"

namespace qv::answers {

QString replaceFirst(const QString& text, QStringView from, QStringView to)
{
    const qsizetype at = text.indexOf(from);
    if (at < 0)
        return text;
    QString result = text;
    result.replace(at, from.size(), to.toString());
    return result;
}

bool endsWithAnyOf(const QString& text, QStringView marks)
{
    return !text.isEmpty() && marks.contains(text.back());
}

} // namespace qv::answers
