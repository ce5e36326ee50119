#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class Flashcard;
class ReviewFlashcardTask;

namespace answers {

// Whether the flashcard screen can show and check the card.
bool supportedCardType(const Flashcard* card);

// The category of a review card: "“" + label + "”类", or "当前类型" when the type has no label.
QString reviewCategoryLabel(const ReviewFlashcardTask& task);
// The one-letter name of a card language ("German" 德, "English" 英, ...), "外语" for any other.
QString languageAbbreviation(const std::optional<QString>& language);

// The answer field reads right to left: Arabic cards except those answered in Chinese.
bool answerRightToLeft(const Flashcard* card);
// A row field of a row card reads right to left: on array and verbal-noun cards when the row's
// first answer holds an Arabic letter, on the others when the card is Arabic.
bool rowRightToLeft(const Flashcard* card, const QStringList& rowAnswers);
// Custom and single cards grow their answer field to the lines of its text.
bool multiLineAnswer(const Flashcard* card);
// The correct-answer line offers the word form's audio.
bool wordFormFeedbackAudio(const Flashcard* card);
// A multiple-choice card shows each option's transcription after submission.
bool multiPronunciation(const Flashcard* card);

// ---- the character keyboard ----

// The key rows of the course language; empty for a language without a keyboard.
QList<QStringList> keyboardLayout(const QString& language);
// The keyboard is part of the card screen.
bool showCharacterKeyboard(const Flashcard* card, bool keyboardReady, bool showKeyboard);
// What "¨" turns the letter before the caret into.
std::optional<QString> diaeresisOf(QChar letter);

// A field's text and selection, in UTF-16 positions (negative: no selection).
struct KeyTarget {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;
    bool composing = false;
};
// The field after a key: its text with the caret collapsed after the replacement; nothing when
// the key changes nothing.
std::optional<KeyTarget> applyKey(const KeyTarget& target, const QString& key);

} // namespace answers
} // namespace qv
