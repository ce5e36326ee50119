// The dictation clips of the demo service and the ticket of a sentence's source text; the
// dictation screen's setting "dontAskSkipSentenceAgain" is one of the profile's settings
// (demo_profile_routes.cpp). The clips are made at start from data/dictation/clips.json:
// each sentence's stretch holds a run of voiced syllables (a falling pitch over a few harmonics),
// silence between sentences, so that the app's looped clip can be heard and its margins checked.
// They are served with byte ranges, which a player needs to seek within a stream.
#include "demo_accounts.h"
#include "demo_audio.h"
#include "demo_service.h"

#include "core/json.h"

#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace qv::demo {

namespace {

using test::FakeReply;
using test::FakeRequest;

// Whether each account asked not to confirm "too easy" again (kept while the service runs).
const DemoRoutes dictationRoutes([](DemoService& service) {
    const Json clips = service.data().json(QStringLiteral("dictation/clips.json"));
    for (const Json& clip : clips) {
        const auto name = jsonOptionalString(clip, "name");
        if (!name)
            continue;
        const auto bytes = std::make_shared<const QByteArray>(synthesizedClip(clip));
        service.route("GET", QStringLiteral("/media/dictation/%1.wav").arg(*name),
                      [bytes](const FakeRequest& request) { return rangedAudio(*bytes, request); });
    }
    // The source text of a sentence (dictation, library, records, card dialogs), by ticket: the
    // practice page shows the texts the sample sentences come from.
    service.signedInRoute("POST", QStringLiteral("/api/v1/article/sentence-ticket"), [](const FakeRequest& request, DemoAccount& account) {
        const auto body = tryParseJson(request.body);
        const auto id = body && body->is_object() ? jsonOptionalString(*body, "sentenceId") : std::nullopt;
        if (!id || id->trimmed().isEmpty())
            return FakeReply::json({{"status", "error"}, {"msg", "句子编号无效。"}}, 400);
        DemoPage page;
        page.kind = DemoPage::Kind::source;
        page.email = account.email;
        page.title = QStringLiteral("原文");
        return FakeReply::json({{"status", "success"}, {"ticket", toStd(newTicket(page))}});
    });
});

} // namespace

} // namespace qv::demo
