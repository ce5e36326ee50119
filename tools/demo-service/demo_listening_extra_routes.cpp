// The timed original text of every listening item: four sentences in two paragraphs, timed to the
// pauses of the generated audio, after a heading that has no time. The registration of downloaded
// items and the radio's stand-in stream sit with the playlist and its audio
// (demo_listening_routes.cpp).
#include "demo_service.h"

#include <QCryptographicHash>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

// The generated audio pauses every three seconds; each sentence starts with a phrase.
Json originalFor(const DemoService& service, const QString& unit)
{
    const Json data = service.data().json(QStringLiteral("listening/originals.json"));
    const Json& sentences = data.at("sentences");
    // The same unit always gets the same sentences.
    const int offset = int(QCryptographicHash::hash(unit.toUtf8(), QCryptographicHash::Md5).at(0) & 0x7f) %
                       int(sentences.size());
    Json heading = data.at("title");
    heading["time"] = 0;
    Json first = Json::array({heading});
    Json second = Json::array();
    for (int i = 0; i < 4; ++i) {
        Json sentence = sentences.at((offset + i) % sentences.size());
        sentence["time"] = i == 0 ? 0.1 : 3.0 * i;
        (i < 2 ? first : second).push_back(sentence);
    }
    return {{"success", true}, {"paragraphs", Json::array({first, second})}};
}

const DemoRoutes routes([](DemoService& s) {
    s.signedInRoute("GET", PathMatch::prefix(QStringLiteral("/api/v1/library/playlist/original/")),
                    [&s](const FakeRequest& r, DemoAccount&) {
                        const QString unit = QUrl::fromPercentEncoding(
                            r.path.mid(int(QStringLiteral("/api/v1/library/playlist/original/").size())).toUtf8());
                        if (unit.isEmpty())
                            return FakeReply::json({{"success", false}, {"message", "没有原文。"}}, 404);
                        return FakeReply::json(originalFor(s, unit));
                    });

});

} // namespace

} // namespace qv::demo
