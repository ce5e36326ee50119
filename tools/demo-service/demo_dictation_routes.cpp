// The dictation clips of the demo service, the ticket of a sentence's source text and the one
// service setting that the dictation screen keeps ("dontAskSkipSentenceAgain"). The clips are made at start from data/dictation/clips.json:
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
        const auto bytes = std::make_shared<const QByteArray>(synthesizedClip(clip));
        service.route("GET", QStringLiteral("/media/dictation/%1.wav").arg(*name),
                      [bytes](const FakeRequest& request) { return rangedAudio(*bytes, request); });
    }
    // The source text of a sentence, by ticket (the page is a fixed reply in data/routes/dictation.json).
    service.signedInRoute("POST", QStringLiteral("/api/v1/article/sentence-ticket"), [](const FakeRequest& request, DemoAccount&) {
        static const QRegularExpression sentenceId(QStringLiteral("\\A[0-9a-fA-F]{24}\\z"));
        const auto body = tryParseJson(request.body);
        const auto id = body && body->is_object() ? jsonOptionalString(*body, "sentenceId") : std::nullopt;
        if (!id || !sentenceId.match(*id).hasMatch())
            return FakeReply::json({{"status", "error"}, {"msg", "句子编号无效。"}}, 400);
        return FakeReply::json({{"status", "success"}, {"ticket", toStd(newTicket())}});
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
