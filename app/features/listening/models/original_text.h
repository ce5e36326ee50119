#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

// The original text of a playlist item: paragraphs of sentence objects ("time" in seconds,
// "text", "chineseTranslation"), as the service sends it and as the offline store keeps it.
using OriginalParagraphs = QList<QList<Json>>;

// The paragraphs of a reply {"success": true, "paragraphs": [[{...}, ...], ...]}. A StateError
// when "success" is not true, a FormatError when the paragraphs are not lists of objects.
OriginalParagraphs originalFromReply(const Json& reply);

// Every sentence in reading order.
QList<Json> originalSentences(const OriginalParagraphs& paragraphs);

// The sentence's start in seconds when it can be played: a finite number above 0.
std::optional<double> sentenceTime(const Json& sentence);

// The translation as shown: trimmed, empty when there is none.
QString sentenceTranslation(const Json& sentence);

// A sentence with a valid time and its number in reading order.
struct TimedSentence {
    int number = -1;
    double time = 0;
    bool operator==(const TimedSentence&) const = default;
};

QList<TimedSentence> timedSentences(const OriginalParagraphs& paragraphs);

// The reading-order number of the sentence heard at `position`, -1 for none. A sentence counts
// half a second before its time; the sentence after the last time stays lit to the end.
int highlightedSentence(const QList<TimedSentence>& timed, std::chrono::milliseconds position,
                        std::chrono::milliseconds duration);

// The sentence that "上一句" (-1) or "下一句" (+1) plays from `position`; none disables the button.
std::optional<TimedSentence> sentenceStep(const QList<TimedSentence>& timed, std::chrono::milliseconds position,
                                          int direction);

// Where playing a sentence starts: a little before its time (more for a double tap in a narrow
// window, where the eye needs longer to find it), never before 0.
std::chrono::milliseconds sentenceStart(double time, bool direct, bool narrow);

} // namespace qv
