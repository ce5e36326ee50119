/*
 * Turns a sentence's stored fields into a clip that can be played or a message to show. The plan
 * gathers the addresses, reads both time stamps leniently, and works out bounds only once the
 * stamps are finite and in order. No state is kept between calls. `error` has to be tested first,
 * because addresses or bounds can be filled in beside it.
 */
#include "features/study/dictation/controllers/dictation_clip_rules.h"

#include "core/audio/audio_urls.h"
#include "core/errors.h"
#include "features/study/dictation/models/dictation_sentence.h"

#include <cmath>

namespace qv {

namespace {

template <class T, class Read> std::optional<T> leniently(Read read)
{
    // Only a `TypeError` becomes "missing"; any other exception still reaches the caller.
    try {
        return read();
    } catch (const TypeError&) {
        return std::nullopt;
    }
}

Json memberOrNull(const DictationSentence& sentence, const char* key)
{
    const Json* value = sentence.value(key);
    return value ? *value : Json();
}

} // namespace

std::optional<double> dictationTimeStamp(const DictationSentence& sentence)
{
    return leniently<double>([&sentence] { return sentence.timeStamp(); });
}

std::optional<double> dictationEndTimeStamp(const DictationSentence& sentence)
{
    return leniently<double>([&sentence] { return sentence.endTimeStamp(); });
}

bool dictationIsReview(const DictationSentence& sentence)
{
    return leniently<bool>([&sentence] { return sentence.isReview(); }).value_or(false);
}

std::chrono::milliseconds roundedMilliseconds(double seconds)
{
    // `llround` gives no usable result for NaN or infinity, so the plan tests its time stamps
    // before coming here.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

DictationClipBounds dictationClipBounds(double timeStamp, double endTimeStamp, double startExtra, double endExtra)
{
    constexpr double leadIn = 0.7;
    constexpr double cutBeforeEnd = 0.5;
    DictationClipBounds bounds;
    // With no widening, stamps of 10 s and 12 s give 9300 ms to 11500 ms; a stamp of 0.5 s would
    // start at -0.2 s and is held at 0.
    bounds.start = roundedMilliseconds(std::max(0.0, timeStamp - leadIn - startExtra));
    bounds.end = roundedMilliseconds(endTimeStamp - cutBeforeEnd + endExtra);
    return bounds;
}

DictationClipPlan dictationClipPlan(const DictationSentence& sentence, double startExtra, double endExtra,
                                    bool audioInChina)
{
    DictationClipPlan plan;
    const auto oss = sentence.audioOss();
    plan.urls = regionalAudioSourcesFor(audioInChina, oss ? Json(toStd(*oss)) : Json(),
                                        memberOrNull(sentence, "audio_s3"));
    const auto ts = dictationTimeStamp(sentence);
    const auto te = dictationEndTimeStamp(sentence);
    if (plan.urls.isEmpty() || !ts || !te || !std::isfinite(*ts) || !std::isfinite(*te) || !(*ts < *te)) {
        plan.error = QStringLiteral("音频地址或时间戳无效。");
        return plan;
    }
    plan.bounds = dictationClipBounds(*ts, *te, startExtra, endExtra);
    // Ordered stamps can still leave nothing to play: 0.1 s and 0.4 s give a start of 0 and an end
    // of -100 ms.
    if (!(plan.bounds.start < plan.bounds.end))
        plan.error = QStringLiteral("播放区间无效。");
    return plan;
}

QString dictationSpeedLabel(double speed)
{
    // The tolerance lets a rate with a tiny floating-point error still read "1×"; 0.999 is outside
    // it and reads "1.00×".
    if (std::abs(speed - 1.0) < 1e-9)
        return QStringLiteral("1×");
    return QString::number(speed, 'f', 2) + QStringLiteral("×");
}

} // namespace qv
