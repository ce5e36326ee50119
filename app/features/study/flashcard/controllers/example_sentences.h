#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace qv {

class StudyWord;

// The example sentences of a word record as the card screen shows them after an answer.

// The examples of the word's "sentenceExamples" HTML: the content of each <li>, in order; the
// whole text as one example when it has no <li>; nothing when the text is empty.
QStringList exampleFragments(const StudyWord& word);

// The id of the example at `index`: the item of "sentenceExamplesIds" there when it is exactly 24
// hexadecimal characters; otherwise none (the example's buttons are then disabled).
std::optional<QString> exampleId(const StudyWord& word, qsizetype index);

// The text of an example fragment: tags dropped, "&nbsp;" a blank, "&amp;" "&" (no other entity
// is decoded, so "&lt;" stays as written).
QString examplePlainText(const QString& html);

// A marked word in an example that opens its dictionary entry.
struct WordTap {
    QString idValue; // the span's whole id attribute: one tap target per value
    QString wordId;
    std::optional<int> chineseIndex;
    std::optional<int> englishIndex;
};

// The tap target of a span with these attributes: only a "show-word" span whose id attribute
// starts with a 24-hexadecimal word id ("<wordId>_<any>_<english>_<chinese>").
std::optional<WordTap> wordTapOf(const QString& attributes);

// One run of an example's text.
struct ExampleSpan {
    QString text;
    bool red = false;
    std::optional<WordTap> tap;
};
QList<ExampleSpan> exampleSpans(const QString& html);

// The translation of an example reply ("chineseTranslation", trimmed). Throws StateError
// "该例句暂无已有翻译。" when it is missing, not a string or blank.
QString exampleTranslation(const Json& reply);

// How an example's recording is played: the URLs in order (the first, then its fallbacks), where
// to start, and where to stop.
struct ExampleClip {
    QStringList urls;
    std::optional<std::chrono::milliseconds> seekTo;
    std::optional<std::chrono::milliseconds> stopAt;
};
// Throws StateError "例句录音数据无效。" for a reply that does not describe a playable clip.
ExampleClip exampleClip(const Json& reply);

} // namespace qv
