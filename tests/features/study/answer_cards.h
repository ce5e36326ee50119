#pragma once

#include "core/json.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QByteArray>

namespace qv::testing {

// A card from its JSON, and the word record the flashcard screen answers it with (an empty record
// when the card has none).
inline Flashcard cardFrom(const QByteArray& json)
{
    return Flashcard(parseJson(json));
}

inline StudyWord activeWord(const Flashcard& card)
{
    return card.word().value_or(StudyWord(Json::object()));
}

} // namespace qv::testing
