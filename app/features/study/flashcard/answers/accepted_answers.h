#pragma once

#include <QStringList>

namespace qv {

class Flashcard;
class StudyWord;

namespace answers {

// The card's own "answers": string items, trimmed, without empty ones and repeats.
QStringList explicitAnswers(const Flashcard* card);

// The answers the card accepts, in a fixed order; `word` is the word record the screen uses for the
// card (an empty record when the card has none). Throws FormatError when a meaning the rule needs is
// not a nonempty string, as the word record does.
QStringList answers(const Flashcard* card, const StudyWord& word);

// The word is a phrase or a sentence ("partOfSpeech").
bool isPhraseOrSentence(const StudyWord& word);

} // namespace answers
} // namespace qv
