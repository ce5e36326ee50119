// The reading, article and video tasks and the media review: their ticket endpoints, the completion
// of a studied lecture, the completion query of a practice, the review lists, status and
// postponement. The one practice page (data/pages/practice.html, served at the open path) reads its
// ticket from the fragment and asks "/api/v1/article/demo-page" what to show; its finish button
// posts the ticket to "/api/v1/article/demo-finish". Both exist only here: the ticket names the
// page, as the session token must never reach a page.
#include "demo_service.h"

#include "core/json.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrl>

namespace qv::demo {

using test::FakeReply;
using test::FakeRequest;
using test::PathMatch;

namespace {

// The first two are practices, finished once; a review can be finished again with a new date, and
// a material is only looked at.
enum class PageKind { article, video, review, material };

// What a ticket stands for: whose page it is and what it shows. The practice page sends nothing
// but the ticket, so whatever its two calls need has to be in here.
struct TicketPage {
    QString email;
    PageKind kind = PageKind::article;
    QString taskId;
    QString title;
    // Kept apart from kind, because a review or a material can be a video as well.
    bool video = false;
};

// What the service keeps per account while it runs.
struct ReadingState {
    // Task ids in plain text, without percent-escapes; the completion query decodes its path
    // before looking here.
    QSet<QString> finishedPractices;
    // Reviews done today (their task ids), kept with their new date.
    QHash<QString, QString> reviewedOn;
    // Invalid until the first postponement, which reviewLists takes as not postponed.
    QDateTime postponedUntil;
};

// Filled by ticketReply and read by the page's two calls. Finishing a page leaves its ticket here,
// so the same page can still be loaded afterwards.
QHash<QString, TicketPage>& tickets()
{
    static QHash<QString, TicketPage> all;
    return all;
}

// Makes an empty state at the first access, so callers need no test for a new account. The key is
// the e-mail exactly as the account holds it; a ticket carries a copy of it and therefore finds
// the same state.
ReadingState& stateOf(const QString& email)
{
    static QHash<QString, ReadingState> all;
    return all[email];
}

ReadingState& stateOf(const DemoAccount& account)
{
    return stateOf(account.email);
}

// Anything but a JSON object counts as no body, so the handlers can look up members without
// testing the type again.
std::optional<Json> body(const FakeRequest& request)
{
    auto json = tryParseJson(request.body);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// Makes an absent text and an empty one the same, which lets the callers test isEmpty() alone.
QString text(const Json& json, std::string_view key)
{
    return jsonOptionalString(json, key).value_or(QString());
}

// Puts the text under "msg", the key of the study endpoints, where the profile routes use
// "message".
FakeReply studyError(int status, const char* message)
{
    return FakeReply::json({{"status", "error"}, {"msg", message}}, status);
}

// Every ticket that the page calls can resolve is issued here. The caller fills in the page, and
// the account's e-mail is set here, so no ticket is stored without its owner.
FakeReply ticketReply(const DemoAccount& account, TicketPage page, Json extra = Json::object())
{
    const QString ticket = newTicket();
    page.email = account.email;
    tickets().insert(ticket, page);
    Json reply = {{"status", "success"}, {"ticket", toStd(ticket)}};
    // Members of extra replace those of the same name, so it must not contain "status" or "ticket"
    // by accident.
    reply.update(extra);
    return FakeReply::json(reply);
}

// The practice tasks of next_tasks.json by id: their kind and title.
std::optional<TicketPage> practiceTask(const DemoService& demo, const QString& taskId)
{
    for (const Json& task : demo.data().nextTasks) {
        const Json* record = jsonMember(task, "task");
        // Comparing the optional with the text also skips a record without an id, since an empty
        // optional equals no text, not even an empty one.
        if (!record || jsonOptionalString(*record, "_id") != taskId)
            continue;
        const QString type = text(task, "type");
        const Json* doc = jsonMember(task, "doc");
        TicketPage page;
        page.taskId = taskId;
        page.video = type == QLatin1String("watch_video");
        // Only "watch_video" makes a video; a task of whatever other type is treated as an
        // article.
        page.kind = page.video ? PageKind::video : PageKind::article;
        // The document of a video has its title under "name", that of an article under "title".
        // Without a document the title stays empty and the task is still found.
        page.title = doc ? text(*doc, page.video ? "name" : "title") : QString();
        return page;
    }
    return std::nullopt;
}

QString nowDate()
{
    // Shifts UTC by eight hours and writes the result without a zone: at 17:30 UTC it gives 01:30
    // of the next day.
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Json reviewsFile(const DemoService& demo)
{
    return demo.data().json(QStringLiteral("reading/media_reviews.json"));
}

// The lists of the account: a review done here moves to the completed ones with its new date.
Json reviewLists(const DemoService& demo, const DemoAccount& account)
{
    const Json file = reviewsFile(demo);
    ReadingState& state = stateOf(account);
    // The postponement ends by itself once its time has passed; nothing has to clear it.
    const bool postponed = state.postponedUntil.isValid() && QDateTime::currentDateTimeUtc() < state.postponedUntil;
    Json due = Json::array();
    Json completed = file.value("completed", Json::array());
    // Each item is a copy, so the added date goes into this reply only and does not pile up from
    // one request to the next.
    for (Json item : file.value("due", Json::array())) {
        const QString id = text(item, "taskId");
        // Tested before the postponement, so a finished review appears among the completed ones
        // even while the rest is hidden. With reviews A and B due, A done and a postponement
        // running, due is empty and completed ends with A.
        if (state.reviewedOn.contains(id)) {
            item["previousDates"].push_back(toStd(state.reviewedOn.value(id)));
            completed.push_back(item);
        } else if (!postponed) {
            due.push_back(item);
        }
    }
    return {{"status", "success"}, {"due", due}, {"completed", completed}};
}

const DemoRoutes readingRoutes([](DemoService& demo) {
    DemoService* service = &demo;

    // The lecture page of a read_lecture task is shown by the lecture routes; its completion:
    demo.signedInRoute("POST", PathMatch::pattern(QStringLiteral("/api/v1/study/finish-read-lecture/([^/]+)")),
                       [](const FakeRequest& r, DemoAccount&) {
                           // Only echoes the id from the path; nothing is kept, so repeating the
                           // call changes nothing.
                           return FakeReply::json({{"status", "success"}, {"taskId", toStd(r.captures.value(1))}});
                       });

    // Both endpoints share one handler, which differs only in the copied video flag.
    for (const QString& path : {QStringLiteral("/api/v1/article/ticket"), QStringLiteral("/api/v1/article/video-ticket")}) {
        const bool video = path.endsWith(QLatin1String("video-ticket"));
        demo.signedInRoute("POST", path, [service, video](const FakeRequest& r, DemoAccount& account) {
            const auto json = body(r);
            const auto page = json ? practiceTask(*service, text(*json, "taskId")) : std::nullopt;
            // The order matters: page has a value only if json has one, so the later tests may
            // dereference both. The last one keeps an article task from getting a ticket at the
            // video endpoint, and the reverse.
            if (!page || text(*json, "durationId").isEmpty() || page->video != video)
                return studyError(400, "缺少任务或学习时长编号。");
            return ticketReply(account, *page);
        });
    }

    demo.signedInRoute("GET", PathMatch::pattern(QStringLiteral("/api/v1/article/completion/([^/]+)")),
                       [](const FakeRequest& r, DemoAccount& account) {
                           // Decoded, so that an id with escaped characters equals the one that
                           // demo-finish stored from the ticket.
                           const QString id = QUrl::fromPercentEncoding(r.captures.value(1).toUtf8());
                           return FakeReply::json({{"status", "success"},
                                                   {"finished", stateOf(account).finishedPractices.contains(id)}});
                       });

    demo.signedInRoute("GET", QStringLiteral("/api/v1/article/media-reviews"), [service](const FakeRequest&, DemoAccount& account) {
        return FakeReply::json(reviewLists(*service, account));
    });

    demo.signedInRoute("POST", QStringLiteral("/api/v1/article/media-review-ticket"),
                       [service](const FakeRequest& r, DemoAccount& account) {
                           const auto json = body(r);
                           const QString id = json ? text(*json, "taskId") : QString();
                           // Searches the file's due list and not the account's view of it, so a
                           // review that is postponed or already done still gets a ticket.
                           for (const Json& item : reviewsFile(*service).value("due", Json::array())) {
                               // The test for an empty id is needed because an item without
                               // "taskId" also yields an empty text and would match.
                               if (text(item, "taskId") != id || id.isEmpty())
                                   continue;
                               TicketPage page;
                               page.kind = PageKind::review;
                               page.taskId = id;
                               page.video = text(item, "type") == QLatin1String("watch_video");
                               page.title = text(item, "name");
                               const QString date = stateOf(account).reviewedOn.value(id);
                               // "date" is null until the review has been done, then the time of
                               // its last completion.
                               return ticketReply(account, page, {{"date", date.isEmpty() ? Json() : Json(toStd(date))}});
                           }
                           return studyError(404, "没有这个复习任务。");
                       });

    demo.signedInRoute("GET", PathMatch::pattern(QStringLiteral("/api/v1/article/media-review-status/([^/]+)")),
                       [](const FakeRequest& r, DemoAccount& account) {
                           const QString id = QUrl::fromPercentEncoding(r.captures.value(1).toUtf8());
                           const QString date = stateOf(account).reviewedOn.value(id);
                           Json reply = {{"status", "success"}};
                           // Unlike the ticket reply, this one leaves "date" out when the review
                           // is not done.
                           if (!date.isEmpty())
                               reply["date"] = toStd(date);
                           return FakeReply::json(reply);
                       });

    demo.signedInRoute("POST", QStringLiteral("/api/v1/article/material-ticket"), [service](const FakeRequest& r, DemoAccount& account) {
        const auto json = body(r);
        const Json materials = reviewsFile(*service).value("materials", Json::object());
        const std::string id = json ? toStd(text(*json, "moduleElementId")) : std::string();
        // Has to come before the lookups below: on a const Json, operator[] requires that the key
        // exists.
        if (id.empty() || !materials.contains(id))
            return studyError(404, "没有这份练习材料。");
        // taskId stays empty, as a material has no task to complete; demo-finish refuses this
        // kind.
        TicketPage page;
        page.kind = PageKind::material;
        page.video = text(materials[id], "kind") == QLatin1String("video");
        page.title = text(materials[id], "title");
        return ticketReply(account, page);
    });

    demo.signedInRoute("POST", QStringLiteral("/api/v1/article/media-review-postpone"), [](const FakeRequest& r, DemoAccount& account) {
        const auto json = body(r);
        const Json* hours = json ? jsonMember(*json, "hours") : nullptr;
        // More than 0 and at most 24 hours, fractions allowed. A missing body leaves the pointer
        // null and ends here as well.
        if (!hours || !hours->is_number() || hours->get<double>() <= 0 || hours->get<double>() > 24)
            return studyError(400, "推迟的小时数无效。");
        // Counts from now and replaces an earlier postponement instead of adding to it. 1.5 hours
        // become 5400 seconds; a fraction of a second is cut off.
        stateOf(account).postponedUntil = QDateTime::currentDateTimeUtc().addSecs(qint64(hours->get<double>() * 3600));
        return FakeReply::json({{"status", "success"}});
    });

    // The practice page's own calls: the ticket names the page and its account.
    demo.route("GET", QStringLiteral("/api/v1/article/demo-page"), [](const FakeRequest& r) {
        // A plain route, as the page has no session. A request without a ticket looks up an empty
        // text and gets the same 404 as one with an unknown ticket.
        const auto page = tickets().find(r.query.queryItemValue(QStringLiteral("ticket")));
        if (page == tickets().end())
            return studyError(404, "页面已失效。");
        const char* lead = page->kind == PageKind::review     ? "复习：再读一遍，然后点击“完成复习”。"
                           : page->kind == PageKind::material ? "已完成的练习材料"
                                                              : "读完或看完后，请点击“完成练习”。";
        return FakeReply::json({{"status", "success"},
                                {"kind", page->video ? "video" : (page->kind == PageKind::material ? "material" : "article")},
                                {"review", page->kind == PageKind::review},
                                {"title", toStd(page->title)},
                                {"lead", lead}});
    });
    demo.route("POST", QStringLiteral("/api/v1/article/demo-finish"), [](const FakeRequest& r) {
        const auto json = body(r);
        // A bad body and an unknown ticket both give end(), so one test covers them and comes
        // before page is dereferenced.
        const auto page = json ? tickets().find(text(*json, "ticket")) : tickets().end();
        if (page == tickets().end() || page->kind == PageKind::material)
            return studyError(404, "页面已失效。");
        // The account is the one the ticket was issued to, taken from the ticket and not from the
        // request.
        ReadingState& state = stateOf(page->email);
        // Finishing a review again overwrites its date; finishing a practice again changes
        // nothing, as the set holds each id once.
        if (page->kind == PageKind::review)
            state.reviewedOn.insert(page->taskId, nowDate());
        else
            state.finishedPractices.insert(page->taskId);
        return FakeReply::json({{"status", "success"}});
    });
});

} // namespace

} // namespace qv::demo
