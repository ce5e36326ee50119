#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qv {

class Flashcard;
class StudyWord;

// Which audio belongs to a card: the decisions of the flashcard screen's audio, apart from the
// code that plays it. A null card is "no card" and gives nothing.
namespace cardaudio {

// The kinds of cards with spoken answers.
bool ordinaryRecordingType(const Flashcard* card);
// Custom and single cards and the case cards: their audio is generated from the typed answer.
bool answerTts(const Flashcard* card);
bool additionalFormTts(const Flashcard* card);
bool verbFormTts(const Flashcard* card);
// Conjugation tables whose rows have feedback audio (never array cards).
bool conjugationFeedbackAudio(const Flashcard* card);
// An Arabic plural, feminine or marked-plural card that plays the word itself.
bool arabicOriginalWordAudio(const Flashcard* card);
// Row `row` of a row card offers its feedback audio: on array cards of the languages with such
// audio only a row judged right, on the other cards every row of a table with feedback audio.
bool hasRowFeedbackAudio(const Flashcard* card, const QList<bool>& rowResults, qsizetype row);
// A right check plays the answer's audio (not on dictation, listening-translation and
// multiple-choice cards; on row cards only on verbal-noun cards).
bool playsAnswerAfterCheck(const Flashcard* card);

// The word's recording of an ordinary word-form card: only without explicit answers, an http(s)
// address in "genderedAudio" (gender cards) or the field after the type ("pluralAudio", …).
std::optional<QString> ordinaryRecording(const Flashcard* card, const StudyWord& word);

// What the right answer's audio is.
struct AnswerAudio {
    enum class Kind {
        none,
        word,      // the word's own audio (playWord)
        recording, // `url`
        generated, // asked of the service, unless the screen has it already
    };
    Kind kind = Kind::none;
    QString url;
};
AnswerAudio answerAudio(const Flashcard* card, const StudyWord& word);

// Generated audio from a typed answer is asked for only when the answer, without blanks and
// punctuation, is a word of letters, digits and "_" that begins with a letter.
bool speakableAnswer(const QString& answer);
// The key of a generated address in the screen's cache: the card id, and on answer cards ":" and
// the answer.
QString generatedAudioKey(const Flashcard* card, const QString& cardId, const QString& answer);

// What the screen prepares when a card is shown: a recording's address, or the generated answer
// audio, or nothing.
struct Preparation {
    QString url;
    bool generated = false;
};
Preparation preparation(const Flashcard* card, const StudyWord& word, bool audioRegionKnown);

// The pronunciation clip of a multiple-choice option on the object-storage host of the card's language.
QString multiAudioUrl(const Flashcard* card, const QString& option);

} // namespace cardaudio
} // namespace qv
