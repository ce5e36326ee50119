#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace qv {

class DictationSentence;

// The screen's reading of a sentence's clip fields: a value of the wrong JSON type counts as
// missing, so that no type error ever reaches a paint or an event handler.
std::optional<double> dictationTimeStamp(const DictationSentence& sentence);
std::optional<double> dictationEndTimeStamp(const DictationSentence& sentence);
// "isReview"; false when missing or of another type.
bool dictationIsReview(const DictationSentence& sentence);

// The stretch of the recording that the dictation clip loops over.
struct DictationClipBounds {
    std::chrono::milliseconds start{0};
    std::chrono::milliseconds end{0};

    bool operator==(const DictationClipBounds&) const = default;
};

// Seconds to whole milliseconds, halves away from zero.
std::chrono::milliseconds roundedMilliseconds(double seconds);

// The clip starts 0.7 s before the sentence (never before 0) and ends 0.5 s before its end mark:
// speakers run into the next sentence less than they start early. Each widening moves its bound out.
DictationClipBounds dictationClipBounds(double timeStamp, double endTimeStamp, double startExtra, double endExtra);

// What a start of the clip does: play these addresses over these bounds, or show `error`.
struct DictationClipPlan {
    QStringList urls;
    DictationClipBounds bounds;
    // Empty when the clip can be played.
    QString error;
};

// The plan for a sentence: the regional audio sources of "audio_oss" and "audio_s3", the bounds from
// the time stamps with the widenings. Missing addresses, time stamps that are missing, mistyped or
// not finite, or a start not before the end give "音频地址或时间戳无效。"; bounds that do not leave a
// stretch give "播放区间无效。".
DictationClipPlan dictationClipPlan(const DictationSentence& sentence, double startExtra, double endExtra,
                                    bool audioInChina);

// The rate button's text: "1×" at 1.0, else the rate with two decimals and "×".
QString dictationSpeedLabel(double speed);

} // namespace qv
