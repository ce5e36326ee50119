#pragma once

#include "features/study/common/models/study_data.h"
#include "features/study/flashcard/models/study_word.h"

#include <QStringList>

#include <optional>

namespace qv {

// One study card. `type()` is the card type and `id()` its id; other keys ("question_english", …)
// are read from `json()`.
class Flashcard : public StudyData {
public:
    using StudyData::StudyData;

    // "word": a new record over a copy of the object; nothing when it is not an object.
    std::optional<StudyWord> word() const;
    std::optional<QString> question() const;
    // "answers": an empty list when missing or not a list.
    // Throws FormatError "Expected nonempty string" when an item is not a nonempty string.
    QStringList answers() const;
    // The course language of the card, such as "German", "French" or "Arabic".
    std::optional<QString> language() const;
};

} // namespace qv
