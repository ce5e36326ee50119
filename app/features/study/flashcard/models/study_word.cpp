/*
 * Reads the word's fields by key at every call and keeps none of them here; single values come
 * back as optionals, while the list of meanings is checked item by item and may throw.
 */
#include "features/study/flashcard/models/study_word.h"

#include "features/study/common/models/study_json.h"

namespace qv {

std::optional<QString> StudyWord::word() const
{
    return text("word");
}

std::optional<QString> StudyWord::partOfSpeech() const
{
    return text("partOfSpeech");
}

std::optional<QString> StudyWord::gender() const
{
    return text("gender");
}

std::optional<QString> StudyWord::plural() const
{
    return text("plural");
}

std::optional<QString> StudyWord::language() const
{
    return text("language");
}

std::optional<QString> StudyWord::sentenceExamples() const
{
    return text("sentenceExamples");
}

QStringList StudyWord::meaningChinese() const
{
    return requiredStrings(value("meaningChinese"));
}

} // namespace qv
