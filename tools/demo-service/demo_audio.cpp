/*
 * Turns a JSON clip description into a WAV recording and serves recordings whole or in part.
 * synthesizedClip reads the description with fallbacks and builds a function from time to sample
 * value, which the WAV writer evaluates. rangedAudio works on finished bytes only and knows
 * nothing of how they were made.
 */
#include "demo_audio.h"

#include "support/pcm_wav.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// One voiced sentence in seconds; start belongs to it, end does not.
struct Stretch {
    double start = 0;
    double end = 0;
    int syllables = 1;
};

// A missing member and one that is not a number both give the fallback.
double numberOr(const Json& object, const char* key, double fallback)
{
    const Json* value = jsonMember(object, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

} // namespace

// The sound of one clip description.
QByteArray synthesizedClip(const Json& clip)
{
    const double seconds = numberOr(clip, "seconds", 10.0);
    const double pitch = numberOr(clip, "pitch", 140.0);
    std::vector<double> harmonics;
    if (const Json* timbre = jsonMember(clip, "timbre"); timbre && timbre->is_array()) {
        // A bad weight becomes 0 instead of being dropped, so that later weights keep their
        // harmonic: 1, "x", 0.5 still gives the third harmonic 0.5.
        for (const Json& weight : *timbre)
            harmonics.push_back(weight.is_number() ? weight.get<double>() : 0.0);
    }
    if (harmonics.empty())
        harmonics = {1.0};
    std::vector<Stretch> stretches;
    if (const Json* sentences = jsonMember(clip, "sentences"); sentences && sentences->is_array()) {
        for (const Json& s : *sentences)
            stretches.push_back({numberOr(s, "start", 0), numberOr(s, "end", 0), int(numberOr(s, "syllables", 1))});
    }
    // Dividing by the sum keeps samples within ±0.35 for non-negative weights, however many
    // harmonics there are.
    double norm = 0;
    for (double w : harmonics)
        norm += w;
    const auto wave = [stretches, harmonics, pitch, norm](double t) {
        for (std::size_t n = 0; n < stretches.size(); ++n) {
            const Stretch& s = stretches[n];
            // Passing this test means end > start, so the division below cannot be by zero. Where
            // sentences overlap, the first one listed sounds.
            if (t < s.start || t >= s.end || s.syllables < 1)
                continue;
            // For a sentence from 1 s to 3 s with 4 syllables, t = 2.4 gives along 0.7, syllable
            // 2.8 and within 0.8: the last quarter of the third syllable, hence a gap.
            const double along = (t - s.start) / (s.end - s.start);
            const double syllable = along * s.syllables;
            const double within = syllable - std::floor(syllable);
            // Each syllable rises and fades; a short gap between words every third syllable.
            const bool gap = int(syllable) % 3 == 2 && within > 0.75;
            const double envelope = gap ? 0.0 : std::pow(std::sin(M_PI * within), 0.6);
            // The pitch falls over the sentence, with a small lift on every syllable and per sentence.
            const double f0 = pitch * (1.15 - 0.3 * along) * (1.0 + 0.04 * std::sin(M_PI * within)) * (1.0 + 0.03 * double(n));
            // At pitch 140 the fundamental falls from 161 to 119 Hz before the lifts; harmonic h
            // sounds at h + 1 times that.
            double value = 0;
            for (std::size_t h = 0; h < harmonics.size(); ++h)
                value += harmonics[h] * std::sin(2 * M_PI * f0 * double(h + 1) * t);
            return 0.35 * envelope * value / norm;
        }
        return 0.0;
    };
    return test::synthesizedWav(std::chrono::milliseconds(qint64(seconds * 1000)), wave, 16000);
}

// The whole clip, or the byte range the request asks for.
FakeReply rangedAudio(const QByteArray& bytes, const FakeRequest& request)
{
    // Accepts a single range only; a list such as "bytes=0-1,5-6" does not match and gets the
    // whole clip.
    static const QRegularExpression range(QStringLiteral("\\Abytes=(\\d*)-(\\d*)\\z"));
    const auto match = range.match(QString::fromLatin1(request.header("Range")).trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return FakeReply::raw(200, bytes, "audio/wav").withHeader("Accept-Ranges", "bytes");
    const qint64 size = bytes.size();
    // For 1000 bytes, "200-" gives 200 to 999, "-300" gives 700 to 999 and "900-5000" is cut to
    // 900 to 999.
    qint64 from = 0;
    qint64 to = size - 1;
    if (match.captured(1).isEmpty()) {
        from = std::max<qint64>(0, size - match.captured(2).toLongLong()); // the last n bytes
    } else {
        from = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            to = std::min(to, match.captured(2).toLongLong());
    }
    // Reached by a start at or past the end, a reversed range, or "-0".
    if (from >= size || from > to)
        return FakeReply::raw(416, {}).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    // Both ends are inclusive, hence the + 1.
    return FakeReply::raw(206, bytes.mid(from, to - from + 1), "audio/wav")
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/' +
                                         QByteArray::number(size));
}

} // namespace qv::demo
