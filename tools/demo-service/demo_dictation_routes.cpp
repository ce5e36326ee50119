// The dictation clips of the demo service, the ticket of a sentence's source text and the one
// service setting that the dictation screen keeps ("dontAskSkipSentenceAgain"). The clips are made at start from data/dictation/clips.json:
// each sentence's stretch holds a run of voiced syllables (a falling pitch over a few harmonics),
// silence between sentences, so that the app's looped clip can be heard and its margins checked.
// They are served with byte ranges, which a player needs to seek within a stream.
#include "demo_accounts.h"
#include "demo_service.h"

#include "core/json.h"
#include "support/pcm_wav.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <vector>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;
using namespace std::chrono_literals;

struct Stretch {
    double start = 0;
    double end = 0;
    int syllables = 1;
};

double numberOr(const Json& object, const char* key, double fallback)
{
    const Json* value = jsonMember(object, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

// The sound of one clip description.
QByteArray clipOf(const Json& clip)
{
    const double seconds = numberOr(clip, "seconds", 10.0);
    const double pitch = numberOr(clip, "pitch", 140.0);
    std::vector<double> harmonics;
    if (const Json* timbre = jsonMember(clip, "timbre"); timbre && timbre->is_array()) {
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
    double norm = 0;
    for (double w : harmonics)
        norm += w;
    const auto wave = [stretches, harmonics, pitch, norm](double t) {
        for (std::size_t n = 0; n < stretches.size(); ++n) {
            const Stretch& s = stretches[n];
            if (t < s.start || t >= s.end || s.syllables < 1)
                continue;
            const double along = (t - s.start) / (s.end - s.start);
            const double syllable = along * s.syllables;
            const double within = syllable - std::floor(syllable);
            // Each syllable rises and fades; a short gap between words every third syllable.
            const bool gap = int(syllable) % 3 == 2 && within > 0.75;
            const double envelope = gap ? 0.0 : std::pow(std::sin(M_PI * within), 0.6);
            // The pitch falls over the sentence, with a small lift on every syllable and per sentence.
            const double f0 = pitch * (1.15 - 0.3 * along) * (1.0 + 0.04 * std::sin(M_PI * within)) * (1.0 + 0.03 * double(n));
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
FakeReply ranged(const QByteArray& bytes, const FakeRequest& request)
{
    static const QRegularExpression range(QStringLiteral("\\Abytes=(\\d*)-(\\d*)\\z"));
    const auto match = range.match(QString::fromLatin1(request.header("Range")).trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return FakeReply::raw(200, bytes, "audio/wav").withHeader("Accept-Ranges", "bytes");
    const qint64 size = bytes.size();
    qint64 from = 0;
    qint64 to = size - 1;
    if (match.captured(1).isEmpty()) {
        from = std::max<qint64>(0, size - match.captured(2).toLongLong()); // the last n bytes
    } else {
        from = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            to = std::min(to, match.captured(2).toLongLong());
    }
    if (from >= size || from > to)
        return FakeReply::raw(416, {}).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    return FakeReply::raw(206, bytes.mid(from, to - from + 1), "audio/wav")
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/' +
                                         QByteArray::number(size));
}

// Whether each account asked not to confirm "too easy" again (kept while the service runs).
QHash<QString, bool>& dontAskSkipSentenceAgain()
{
    static QHash<QString, bool> flags;
    return flags;
}

FakeReply settingsReply(const DemoAccount& account)
{
    return FakeReply::json({{"status", "success"},
                            {"settings", {{"dontAskSkipSentenceAgain", dontAskSkipSentenceAgain().value(account.email)}}}});
}

const DemoRoutes dictationRoutes([](DemoService& service) {
    const Json clips = service.data().json(QStringLiteral("dictation/clips.json"));
    for (const Json& clip : clips) {
        const auto name = jsonOptionalString(clip, "name");
        if (!name)
            continue;
        const auto bytes = std::make_shared<const QByteArray>(clipOf(clip));
        service.route("GET", QStringLiteral("/media/dictation/%1.wav").arg(*name),
                      [bytes](const FakeRequest& request) { return ranged(*bytes, request); });
    }
    // The source text of a sentence, by ticket (the page is a fixed reply in data/routes/dictation.json).
    service.signedInRoute("POST", QStringLiteral("/api/v1/article/sentence-ticket"), [](const FakeRequest& request, DemoAccount&) {
        static const QRegularExpression sentenceId(QStringLiteral("\\A[0-9a-fA-F]{24}\\z"));
        const auto body = tryParseJson(request.body);
        const auto id = body && body->is_object() ? jsonOptionalString(*body, "sentenceId") : std::nullopt;
        if (!id || !sentenceId.match(*id).hasMatch())
            return FakeReply::json({{"status", "error"}, {"msg", "句子编号无效。"}}, 400);
        return FakeReply::json({{"status", "success"}, {"ticket", toStd(DemoAccounts::randomHex(32))}});
    });
    service.signedInRoute("GET", QStringLiteral("/api/v1/settings"),
                          [](const FakeRequest&, DemoAccount& account) { return settingsReply(account); });
    service.signedInRoute("POST", QStringLiteral("/api/v1/settings"), [](const FakeRequest& request, DemoAccount& account) {
        const auto body = tryParseJson(request.body);
        const Json* flag = body && body->is_object() ? jsonMember(*body, "dontAskSkipSentenceAgain") : nullptr;
        if (!flag || !flag->is_boolean())
            return FakeReply::json({{"status", "error"}, {"message", "设置无效。"}}, 400);
        dontAskSkipSentenceAgain()[account.email] = flag->get<bool>();
        return settingsReply(account);
    });
});

} // namespace

} // namespace qv::demo
