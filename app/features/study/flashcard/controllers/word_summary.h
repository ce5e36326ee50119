#pragma once

#include <QString>

#include <optional>

namespace qv {

class StudyWord;

// The one-line summary of a card's word that its word button shows after "显示": article,
// headword, pronunciation and the forms that matter for the word's language and kind. A word
// without a "language" is taken to be in `cardLanguage`.
QString formWordInfo(const StudyWord& word, const std::optional<QString>& cardLanguage = std::nullopt);

// The summary of a French or Spanish word.
QString romanceWordInfo(const StudyWord& word);

} // namespace qv
