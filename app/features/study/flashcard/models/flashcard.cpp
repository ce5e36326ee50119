/*
 * Reads the card's fields by key at every call and keeps none of them here, so two calls of word()
 * build two separate records.
 */
#include "features/study/flashcard/models/flashcard.h"

#include "features/study/common/models/study_json.h"

namespace qv {

std::optional<StudyWord> Flashcard::word() const
{
    auto copy = object(value("word"));
    if (!copy)
        return std::nullopt;
    return StudyWord(std::move(*copy));
}

std::optional<QString> Flashcard::question() const
{
    return text("question");
}

QStringList Flashcard::answers() const
{
    return requiredStrings(value("answers"));
}

std::optional<QString> Flashcard::language() const
{
    return text("language");
}

} // namespace qv
