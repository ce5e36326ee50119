#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace qv {

class Flashcard;
class StudyWord;

namespace answers {

// The question shown above a card's answer input: the card's own "question" or a Chinese text
// written from the word record, naming the form that is asked for. `word` is the word record the
// screen uses for the card.
QString question(const Flashcard* card, const StudyWord& word);

// An underline card's question: each "xxxx" mark of `text` becomes the option of its place,
// underlined, after a fixed prompt; `text` unchanged when the marks and options do not pair up.
QString underlineQuestion(const Flashcard* card, const QString& text);

// The text holds a tag or a character entity, so it is shown as HTML.
bool looksLikeHtml(const QString& text);

// The question HTML as the dark theme shows it: red text colours (in "style" attributes and on
// <font color>) become a pale red that reads on the dark panel. A whole serialised document.
QString darkQuestionHtml(const QString& html);
inline constexpr QRgb kDarkQuestionRed = 0xFFD88B78;

// The German article of the word with a trailing blank ("der ", "die ", "das "), or empty. A word
// without a "language" is taken to be in `fallbackLanguage` (its card's).
QString article(const StudyWord& word, const std::optional<QString>& fallbackLanguage = std::nullopt);

} // namespace answers
} // namespace qv
