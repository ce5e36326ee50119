/*
 * Turns the example sentences of a word record, and the service's replies about them, into values
 * the card screen can show and play. The HTML is read with patterns, not a parser: it is cut into
 * examples, each example into runs of plain text, and marked spans into dictionary targets.
 * Unusable markup or ids simply give no target. Replies are treated more strictly: a missing
 * translation or an invalid clip throws StateError.
 */
#include "features/study/flashcard/controllers/example_sentences.h"

#include "core/audio/audio_urls.h"
#include "core/errors.h"
#include "features/study/flashcard/models/study_word.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString kInvalidClip = u"例句录音数据无效。"_s;

// The word boundary keeps tags such as <link> from matching, and an item may run over several
// lines. The match is the shortest one, so an item ends at the first closing tag.
const QRegularExpression& itemPattern()
{
    static const QRegularExpression pattern(u"<li\\b[^>]*>(.*?)</li>"_s, QRegularExpression::CaseInsensitiveOption
                                                                          | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression& spanPattern()
{
    static const QRegularExpression pattern(u"<span\\b([^>]*)>(.*?)</span>"_s,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

bool isObjectId(const QString& text)
{
    // Anchored with \A and \z because $ would also accept a line break after the last digit.
    static const QRegularExpression pattern(u"\\A[0-9a-fA-F]{24}\\z"_s);
    return pattern.match(text).hasMatch();
}

// A missing, non-numeric or negative part gives no index; the caller keeps the rest of the target.
std::optional<int> indexOf(const QStringList& parts, qsizetype at)
{
    if (parts.size() <= at)
        return std::nullopt;
    bool ok = false;
    const int value = parts.at(at).toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// Seconds less the lead-in, as whole milliseconds, never before the start.
std::chrono::milliseconds leadIn(double seconds)
{
    // 12.5 seconds gives 11800 ms, and 0.3 seconds gives 0 instead of a negative position.
    return std::chrono::milliseconds(std::llround(std::max(0.0, seconds - 0.7) * 1000.0));
}

} // namespace

QStringList exampleFragments(const StudyWord& word)
{
    const QString html = word.sentenceExamples().value_or(QString());
    QStringList examples;
    for (auto it = itemPattern().globalMatch(html); it.hasNext();)
        examples << it.next().captured(1);
    if (examples.isEmpty() && !html.isEmpty())
        examples << html;
    return examples;
}

// The index is the position in exampleFragments. An unusable entry affects only its own example,
// because the others keep their places.
std::optional<QString> exampleId(const StudyWord& word, qsizetype index)
{
    const Json* ids = word.value("sentenceExamplesIds");
    if (!ids || !ids->is_array() || index < 0 || qsizetype(ids->size()) <= index)
        return std::nullopt;
    const Json& item = (*ids)[size_t(index)];
    if (!item.is_string())
        return std::nullopt;
    const QString id = fromStd(item.get<std::string>());
    return isObjectId(id) ? std::optional<QString>(id) : std::nullopt;
}

QString examplePlainText(const QString& html)
{
    static const QRegularExpression tag(u"<[^>]*>"_s);
    QString text = html;
    text.remove(tag);
    text.replace(u"&nbsp;"_s, u" "_s);
    // Decoded last on purpose: "&amp;nbsp;" becomes the text "&nbsp;". In the other order it would
    // turn into a blank.
    text.replace(u"&amp;"_s, u"&"_s);
    return text;
}

std::optional<WordTap> wordTapOf(const QString& attributes)
{
    static const QRegularExpression idPattern(u"\\bid\\s*=\\s*[\"']([^\"']+)[\"']"_s);
    if (!attributes.contains(u"show-word"_s))
        return std::nullopt;
    const QRegularExpressionMatch match = idPattern.match(attributes);
    if (!match.hasMatch())
        return std::nullopt;
    WordTap tap;
    tap.idValue = match.captured(1);
    // An id "<wordId>_x_2_5" gives English index 2 and Chinese index 5; the second part is
    // ignored. With the word id alone the target is still valid and has no indices.
    const QStringList parts = tap.idValue.split(u'_');
    if (!isObjectId(parts.first()))
        return std::nullopt;
    tap.wordId = parts.first();
    tap.englishIndex = indexOf(parts, 2);
    tap.chineseIndex = indexOf(parts, 3);
    return tap;
}

// Walks through the spans and keeps in "from" the end of the last one, so that the text between
// them becomes plain runs and nothing is lost or doubled. "a <span style="color:red">b</span> c"
// gives "a ", a red "b" and " c".
QList<ExampleSpan> exampleSpans(const QString& html)
{
    QList<ExampleSpan> spans;
    qsizetype from = 0;
    for (auto it = spanPattern().globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > from)
            spans.append({examplePlainText(html.mid(from, match.capturedStart() - from)), false, std::nullopt});
        const QString attributes = match.captured(1);
        // The colour is matched as written, so "color: red" with a blank is not shown red.
        spans.append({examplePlainText(match.captured(2)), attributes.contains(u"color:red"_s), wordTapOf(attributes)});
        from = match.capturedEnd();
    }
    if (from < html.size())
        spans.append({examplePlainText(html.mid(from)), false, std::nullopt});
    return spans;
}

QString exampleTranslation(const Json& reply)
{
    const auto text = jsonOptionalString(reply, "chineseTranslation");
    if (!text || text->trimmed().isEmpty())
        throw StateError(u"该例句暂无已有翻译。"_s);
    return text->trimmed();
}

ExampleClip exampleClip(const Json& reply)
{
    const auto url = jsonOptionalString(reply, "audio_url");
    if (!url || url->isEmpty())
        throw StateError(kInvalidClip);
    ExampleClip clip;
    Json sources = Json::array({toStd(*url)});
    // A full recording plays from start to end, and neither time stamps nor further addresses are
    // read. Any other mode, a missing one included, is a window and needs a numeric start.
    if (jsonOptionalString(reply, "audioMode") != u"full"_s) {
        const Json* start = jsonMember(reply, "timeStamp");
        const Json* next = jsonMember(reply, "nextSentenceTimeStamp");
        if (!start || !start->is_number())
            throw StateError(kInvalidClip);
        const double startSeconds = start->get<double>();
        // A missing or null next time is allowed and leaves the clip without a stop. A next time
        // that is not a number, or not later than the start, makes the whole reply invalid.
        if (next && !next->is_null() && (!next->is_number() || next->get<double>() <= startSeconds))
            throw StateError(kInvalidClip);
        // Both ends move back by the same lead-in: times of 10.0 and 14.2 seconds play from 9300
        // to 13500 ms.
        clip.seekTo = leadIn(startSeconds);
        if (next && next->is_number())
            clip.stopAt = leadIn(next->get<double>());
        // Further addresses go behind the main one, so that it is tried first.
        if (const Json* more = jsonMember(reply, "audio_urls"); more && more->is_array()) {
            for (const Json& item : *more)
                sources.push_back(item);
        }
    }
    clip.urls = audioSourceList(sources);
    // Checked again after the conversion, since a non-empty address in the reply does not by
    // itself prove that the list has an entry to play.
    if (clip.urls.isEmpty())
        throw StateError(kInvalidClip);
    return clip;
}

} // namespace qv
