#pragma once

#include "core/json.h"
#include "features/study/flashcard/answers/answer_preparation.h"

#include <QString>

#include <functional>
#include <optional>

namespace qv {

class Flashcard;
class StudyWord;

namespace answers {

// The transcription of a pronunciation option's plain text in the card's language; empty when unknown.
using PronunciationLookup = std::function<QString(const QString& language, const QString& text)>;

// The card as the AI tutor remembers it: {"front": HTML, "back": HTML, "display": compact JSON of
// the card's layout}, in that order. `word` is the card's active word (none when it has none);
// `preparation` gives the rows and the option order the screen shows. The faces stay on the device.
Json aiCardFaces(const Flashcard* card, const std::optional<StudyWord>& word, const AnswerPreparation& preparation,
                 const PronunciationLookup& pronunciation);

// The escaping of the faces' HTML: "&", "<", ">", '"', "'" and "/".
QString escapeFaceText(const QString& text);

} // namespace answers
} // namespace qv
