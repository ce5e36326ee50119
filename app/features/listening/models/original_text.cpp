/*
 * Reads the sentences of an original text and relates them to the playback position. A reply is
 * checked strictly and becomes paragraphs; from these comes a flat list of the sentences that have
 * a usable time. Highlighting and stepping work on that list and expect its times in ascending
 * order. Both look slightly ahead of the position, because playback of a sentence starts before
 * its stated time.
 */
#include "features/listening/models/original_text.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>

namespace qv {

// One malformed paragraph or sentence rejects the whole reply, so callers get no partial text. An
// empty list of paragraphs is accepted.
OriginalParagraphs originalFromReply(const Json& reply)
{
    const Json* success = reply.is_object() ? jsonMember(reply, "success") : nullptr;
    if (!success || *success != true)
        throw StateError(QStringLiteral("original text not successful"));
    const Json* paragraphs = jsonMember(reply, "paragraphs");
    if (!paragraphs || !paragraphs->is_array())
        throw FormatError(QStringLiteral("original text without paragraphs"));
    OriginalParagraphs result;
    for (const Json& paragraph : *paragraphs) {
        if (!paragraph.is_array())
            throw FormatError(QStringLiteral("original paragraph is not a list"));
        QList<Json> sentences;
        for (const Json& sentence : paragraph) {
            if (!sentence.is_object())
                throw FormatError(QStringLiteral("original sentence is not an object"));
            sentences.append(sentence);
        }
        result.append(sentences);
    }
    return result;
}

QList<Json> originalSentences(const OriginalParagraphs& paragraphs)
{
    QList<Json> all;
    for (const QList<Json>& paragraph : paragraphs)
        all.append(paragraph);
    return all;
}

std::optional<double> sentenceTime(const Json& sentence)
{
    const Json* time = sentence.is_object() ? jsonMember(sentence, "time") : nullptr;
    if (!time || !time->is_number())
        return std::nullopt;
    const double seconds = time->get<double>();
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

QString sentenceTranslation(const Json& sentence)
{
    const Json* text = sentence.is_object() ? jsonMember(sentence, "chineseTranslation") : nullptr;
    if (!text || !text->is_string())
        return {};
    return fromStd(text->get<std::string>()).trimmed();
}

QList<TimedSentence> timedSentences(const OriginalParagraphs& paragraphs)
{
    QList<TimedSentence> timed;
    int number = 0;
    for (const QList<Json>& paragraph : paragraphs) {
        for (const Json& sentence : paragraph) {
            if (const auto time = sentenceTime(sentence))
                timed.append({number, *time});
            // Untimed sentences are numbered too, so numbers match the list from
            // originalSentences: times 1.2, none, 3.4 give the numbers 0 and 2.
            ++number;
        }
    }
    return timed;
}

int highlightedSentence(const QList<TimedSentence>& timed, std::chrono::milliseconds position,
                        std::chrono::milliseconds duration)
{
    if (timed.isEmpty())
        return -1;
    const double p = double(position.count()) / 1000 + 0.5;
    const double d = double(duration.count()) / 1000;
    // Tested before the duration, so the last sentence stays lit even when the duration is still 0
    // or shorter than the text.
    if (p > timed.last().time)
        return timed.last().number;
    if (p > d)
        return -1;
    // With times 10 and 20 and a duration of 30 s, position 9.6 gives p = 10.1 and finds the first
    // sentence. Before the first time nothing matches.
    for (qsizetype i = 0; i + 1 < timed.size(); ++i) {
        if (timed.at(i).time < p && timed.at(i + 1).time > p)
            return timed.at(i).number;
    }
    return -1;
}

std::optional<TimedSentence> sentenceStep(const QList<TimedSentence>& timed, std::chrono::milliseconds position,
                                          int direction)
{
    // 0.901 s ahead: a sentence just started 0.7 s early counts as the current one.
    const double q = double(position.count()) / 1000 + 0.9 + 0.001;
    // Stays -1 before the first sentence: a step of +1 then reaches entry 0, and -1 finds nothing.
    qsizetype current = -1;
    for (qsizetype i = 0; i < timed.size(); ++i) {
        if (timed.at(i).time <= q)
            current = i;
    }
    // With times 10 and 20, position 9.3 gives q = 10.201, so the first is current and +1 leads to
    // 20 instead of repeating 10.
    const qsizetype target = current + direction;
    if (target < 0 || target >= timed.size())
        return std::nullopt;
    return timed.at(target);
}

std::chrono::milliseconds sentenceStart(double time, bool direct, bool narrow)
{
    // Neither lead exceeds the 0.901 s that sentenceStep looks ahead, so a sentence just started
    // is already the current one there. A time of 5 s starts at 4300 ms, or at 4100 ms with the
    // longer lead.
    const double lead = direct && narrow ? 0.9 : 0.7;
    return std::chrono::milliseconds(std::llround(std::max(0.0, time - lead) * 1000));
}

} // namespace qv
