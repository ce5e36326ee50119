// The listening endpoints of the demo service: the learner's playlist (its order and removals kept
// per account while the service runs), the AI-made list, and generated audio for every item.
// The covers are fixed PNG files (data/routes/listening.json).
#include "demo_service.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

// The items that generated audio exists for.
constexpr int audioClips = 17;

// Each account's own copy of the normal list, made from the data file on its first request.
QHash<const DemoAccount*, Json>& normalLists()
{
    static QHash<const DemoAccount*, Json> lists;
    return lists;
}

Json& normalList(const DemoService& service, const DemoAccount& account)
{
    auto& lists = normalLists();
    auto found = lists.find(&account);
    if (found == lists.end())
        found = lists.insert(&account, service.data().json(QStringLiteral("listening/playlist.json")).at("playlist"));
    return *found;
}

FakeReply listReply(const DemoAccount& account, const Json& playlist)
{
    return FakeReply::json({{"success", true}, {"playlist", playlist}, {"course", toStd(account.courseId)}});
}

FakeReply listError(int status, const char* message)
{
    return FakeReply::json({{"success", false}, {"message", message}}, status);
}

std::optional<Json> objectOf(const FakeRequest& request)
{
    auto body = tryParseJson(request.body);
    if (!body || !body->is_object())
        return std::nullopt;
    return body;
}

bool sameCourse(const Json& body, const DemoAccount& account)
{
    const auto course = jsonOptionalString(body, "course");
    return course && *course == account.courseId;
}

// A stand-in for a recorded text: 12 s (or `seconds`) of mono 16 kHz PCM, a slow phrase of soft tones whose
// pitches depend on the item, with a pause every three seconds, so that seeking and the end of an
// item can be heard and seen.
QByteArray listeningClip(int item, int seconds = 12)
{
    constexpr int rate = 16000;
    static const double scale[] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
    QByteArray wav(44 + rate * seconds * 2, Qt::Uninitialized);
    char* out = wav.data();
    std::memcpy(out, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(wav.size() - 8), out + 4);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, out + 16);
    qToLittleEndian<quint16>(1, out + 20); // PCM
    qToLittleEndian<quint16>(1, out + 22); // mono
    qToLittleEndian<quint32>(rate, out + 24);
    qToLittleEndian<quint32>(rate * 2, out + 28);
    qToLittleEndian<quint16>(2, out + 32);
    qToLittleEndian<quint16>(16, out + 34);
    std::memcpy(out + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(rate * seconds * 2), out + 40);
    for (int i = 0; i < rate * seconds; ++i) {
        const double t = double(i) / rate;
        const double inPhrase = std::fmod(t, 3.0);
        const int note = int(inPhrase / 0.4);
        const double inNote = std::fmod(inPhrase, 0.4);
        double value = 0;
        if (inPhrase < 2.4 && inNote < 0.32) {
            const double frequency = scale[(item * 3 + note * (item % 4 + 1)) % 8];
            value = 0.22 * std::sin(M_PI * inNote / 0.32) * std::sin(2 * M_PI * frequency * t);
        }
        qToLittleEndian<qint16>(qint16(value * 32767), out + 44 + 2 * i);
    }
    return wav;
}

const DemoRoutes routes([](DemoService& s) {
    QHash<int, QByteArray> clips;
    for (int item = 1; item <= audioClips; ++item)
        clips.insert(item, listeningClip(item));
    s.route("GET", PathMatch::pattern(QStringLiteral("/media/listening/([0-9]+)\\.wav")),
            [clips](const FakeRequest& r) {
                const auto clip = clips.constFind(r.captures.value(1).toInt());
                if (clip == clips.constEnd())
                    return FakeReply::error(404, QStringLiteral("Not found"));
                return FakeReply::raw(200, *clip, "audio/wav");
            });

    // The radio's stand-in live stream (the demo build points every station at it): ten minutes.
    const QByteArray radio = listeningClip(5, 600);
    s.route("GET", QStringLiteral("/demo/radio/stream.wav"),
            [radio](const FakeRequest&) { return FakeReply::raw(200, radio, "audio/wav"); });

    s.signedInRoute("GET", QStringLiteral("/api/v1/library/playlist"), [&s](const FakeRequest&, DemoAccount& a) {
        return listReply(a, normalList(s, a));
    });
    s.signedInRoute("GET", QStringLiteral("/api/v1/library/playlist/smart"), [&s](const FakeRequest&, DemoAccount& a) {
        return listReply(a, s.data().json(QStringLiteral("listening/playlist.json")).at("smart"));
    });

    // The new order must name every entry of the list once.
    s.signedInRoute("POST", QStringLiteral("/api/v1/library/playlist/order"), [&s](const FakeRequest& r, DemoAccount& a) {
        const auto body = objectOf(r);
        if (!body || !sameCourse(*body, a))
            return listError(400, "请求格式错误。");
        const Json* ids = jsonMember(*body, "ids");
        Json& list = normalList(s, a);
        if (!ids || !ids->is_array() || ids->size() != list.size())
            return listError(409, "播放列表已变化，请刷新后重试。");
        Json reordered = Json::array();
        for (const Json& id : *ids) {
            const auto entry = std::find_if(list.begin(), list.end(), [&id](const Json& e) { return e.at("_id") == id; });
            const bool repeated = std::any_of(reordered.begin(), reordered.end(), [&id](const Json& e) { return e.at("_id") == id; });
            if (entry == list.end() || repeated)
                return listError(409, "播放列表已变化，请刷新后重试。");
            reordered.push_back(*entry);
        }
        list = reordered;
        return FakeReply::json({{"success", true}});
    });
    // A downloaded item goes back on the normal list when it is not on it.
    s.signedInRoute("POST", QStringLiteral("/api/v1/library/playlist/add-downloaded"), [&s](const FakeRequest& r, DemoAccount& a) {
        const auto body = objectOf(r);
        const auto unit = body ? jsonOptionalString(*body, "moduleElement") : std::nullopt;
        if (!body || !unit || !sameCourse(*body, a))
            return listError(400, "请求格式错误。");
        Json& list = normalList(s, a);
        const auto onList = [&unit](const Json& e) { return jsonOptionalString(e, "moduleElement") == unit; };
        if (std::none_of(list.begin(), list.end(), onList)) {
            const Json data = s.data().json(QStringLiteral("listening/playlist.json"));
            bool found = false;
            for (const char* kind : {"playlist", "smart"}) {
                for (const Json& entry : data.at(kind)) {
                    if (!found && onList(entry)) {
                        list.push_back(entry);
                        found = true;
                    }
                }
            }
            if (!found)
                return listError(404, "没有这个音频。");
        }
        return FakeReply::json({{"success", true}});
    });
    s.signedInRoute("POST", QStringLiteral("/api/v1/library/playlist/remove"), [&s](const FakeRequest& r, DemoAccount& a) {
        const auto body = objectOf(r);
        const Json* id = body ? jsonMember(*body, "id") : nullptr;
        if (!body || !id || !sameCourse(*body, a))
            return listError(400, "请求格式错误。");
        Json& list = normalList(s, a);
        const auto entry = std::find_if(list.begin(), list.end(), [id](const Json& e) { return e.at("_id") == *id; });
        if (entry == list.end())
            return listError(404, "该音频已不在播放列表中。");
        list.erase(entry);
        return FakeReply::json({{"success", true}});
    });
});

} // namespace

} // namespace qv::demo
