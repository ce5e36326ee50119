#pragma once

#include "features/study/common/models/study_data.h"

#include <QStringList>

namespace qv {

// The word record of a card. Other keys ("ipa", "isSeparable", "register", "rootWords", the audio
// keys, the grammatical forms, …) are read from `json()` by the screens that need them.
class StudyWord : public StudyData {
public:
    using StudyData::StudyData;

    // "word": the headword.
    std::optional<QString> word() const;
    std::optional<QString> partOfSpeech() const;
    std::optional<QString> gender() const;
    std::optional<QString> plural() const;
    std::optional<QString> language() const;
    std::optional<QString> sentenceExamples() const;
    // "meaningChinese": an empty list when missing or not a list.
    // Throws FormatError "Expected nonempty string" when an item is not a nonempty string.
    QStringList meaningChinese() const;
};

} // namespace qv
