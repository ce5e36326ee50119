// The audio of the demo cards: every clip under /media/cards/ is a short synthesised word whose
// pitch and syllables follow from its name (a word's recording "w-<word id>", generated answer
// audio "gen-…", feedback audio "fb-…"), and the service's generated and feedback audio of a card.
#include "demo_audio.h"
#include "demo_service.h"

#include "core/json.h"

#include <QCryptographicHash>
#include <QHash>

#include <memory>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

// A word of one to four syllables, a little higher or lower after its name.
QByteArray wordClip(const QString& name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    const int spread = static_cast<unsigned char>(digest.at(0));
    const int syllables = 1 + static_cast<unsigned char>(digest.at(1)) % 3 + (name.startsWith(QStringLiteral("fb-")) ? 1 : 0);
    const double pitch = (name.startsWith(QStringLiteral("fb-")) ? 100.0 : 130.0) + spread % 70;
    const double start = 0.12;
    const double end = start + 0.26 * syllables;
    const Json clip = {{"seconds", end + 0.25},
                       {"pitch", pitch},
                       {"timbre", Json::array({1.0, 0.6, 0.35, 0.2, 0.1})},
                       {"sentences", Json::array({{{"start", start}, {"end", end}, {"syllables", syllables}}})}};
    return synthesizedClip(clip);
}

FakeReply audioUrl(DemoService& service, const QString& name)
{
    return FakeReply::json({{"status", "success"},
                            {"audio_url", toStd(service.mediaUrl(QStringLiteral("/media/cards/%1.wav").arg(name)).toString())}});
}

QString shortHash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

const DemoRoutes cardAudioRoutes([](DemoService& service) {
    auto clips = std::make_shared<QHash<QString, QByteArray>>();
    service.route("GET", PathMatch::pattern(QStringLiteral("\\A/media/cards/([A-Za-z0-9_-]{1,80})\\.wav\\z")),
                  [clips](const FakeRequest& request) {
                      const QString name = request.captures.value(1);
                      auto found = clips->find(name);
                      if (found == clips->end())
                          found = clips->insert(name, wordClip(name));
                      return rangedAudio(*found, request);
                  });
    DemoService* demo = &service;
    // Generated answer audio: of the card, or of the typed answer on answer cards.
    service.signedInRoute(
        "POST", PathMatch::pattern(QStringLiteral("\\A/api/v1/examples/cards/([0-9a-f]{24})/audio\\z")),
        [demo](const FakeRequest& request, DemoAccount&) {
            const QString card = request.captures.value(1);
            const auto body = tryParseJson(request.body);
            const auto answer = body && body->is_object() ? jsonOptionalString(*body, "answer") : std::nullopt;
            return audioUrl(*demo, QStringLiteral("gen-") + card + (answer ? QStringLiteral("-") + shortHash(*answer) : QString()));
        });
    // Spoken feedback on a word form or one row of a table.
    service.signedInRoute(
        "POST", PathMatch::pattern(QStringLiteral("\\A/api/v1/examples/cards/([0-9a-f]{24})/feedback-audio\\z")),
        [demo](const FakeRequest& request, DemoAccount&) {
            const auto body = tryParseJson(request.body);
            const Json* correct = body && body->is_object() ? jsonMember(*body, "correct") : nullptr;
            if (!correct || !correct->is_boolean())
                return FakeReply::json({{"status", "error"}, {"message", "反馈参数无效。"}}, 400);
            QString name = QStringLiteral("fb-") + request.captures.value(1) + (correct->get<bool>() ? QStringLiteral("-r") : QStringLiteral("-w"));
            if (const Json* row = jsonMember(*body, "row"); row && row->is_number_integer())
                name += QStringLiteral("-") + QString::number(row->get<int>());
            if (const auto answer = jsonOptionalString(*body, "arrayAnswer"))
                name += QStringLiteral("-") + shortHash(*answer);
            return audioUrl(*demo, name);
        });
});

} // namespace

} // namespace qv::demo
