/*
 * Turns a server reply about a learner's notes into checked data and prepares single notes for
 * display. parseNotes rejects a malformed reply as a whole, so the code after it can take the
 * notes as JSON objects. shownNotes narrows the list, while withSourceLink, submissionDate and
 * sourceTicket each work on one note's question, time or origin. No state is kept between calls.
 */
#include "features/reports/models/report_notes.h"

#include "core/errors.h"
#include "core/list_bound.h"
#include "core/html/html_node.h"
#include "core/html/note_html.h"

#include <QTimeZone>

namespace qv::reports {

const std::vector<Tab>& tabs()
{
    // The screen relies on this order: it treats index 0 as the public and index 2 as the liked
    // notes, and keeps arrays of three beside it. The key is also the end of the load path, as in
    // "/api/v1/library/liked-notes".
    static const std::vector<Tab> table{
        {QStringLiteral("public-notes"), QStringLiteral("我提交的公开笔记"), QStringLiteral("搜索公开笔记的问题或答案"),
         QStringLiteral("以下的笔记/问题是经后台审核后和所有用户分享的："), QStringLiteral("您还没有公开笔记。")},
        {QStringLiteral("private-notes"), QStringLiteral("我提交的私人笔记"), QStringLiteral("搜索私人笔记的问题或答案"),
         QStringLiteral("以下的笔记/问题/报错信息是经后台审核后仅您自己可见的："), QStringLiteral("您还没有私人笔记。")},
        {QStringLiteral("liked-notes"), QStringLiteral("我点过赞的笔记"), QStringLiteral("搜索点赞笔记的问题或答案"),
         QStringLiteral("以下的笔记/问题是您点过赞的："), QStringLiteral("您还未给任何笔记/问题点过赞")}};
    return table;
}

Notes parseNotes(const Json& reply)
{
    const Json* success = jsonMember(reply, "success");
    if (!success || !success->is_boolean() || !success->get<bool>())
        throw FormatError(QStringLiteral("notes"));
    Notes notes;
    // A missing course and a null one both leave the field empty.
    const Json* course = jsonMember(reply, "course");
    if (course && !course->is_null()) {
        if (!course->is_string())
            throw FormatError(QStringLiteral("course"));
        notes.course = jsonString(*course);
    }
    const Json* reports = jsonMember(reply, "reports");
    const Json* tags = jsonMember(reply, "tags");
    if (!reports || !reports->is_array() || !tags || !tags->is_array())
        throw FormatError(QStringLiteral("notes"));
    for (const Json& report : *reports) {
        if (!report.is_object())
            throw FormatError(QStringLiteral("reports"));
        // Reports past kMaxListRows are dropped without an error but still checked, so a
        // non-object anywhere in the list fails the reply.
        if (notes.reports.size() < kMaxListRows)
            notes.reports.push_back(report);
    }
    for (const Json& tag : *tags) {
        const QString text = jsonString(tag);
        if (size_t(notes.tags.size()) < kMaxListRows)
            notes.tags.append(text);
    }
    return notes;
}

QString withSourceLink(const QString& preparedQuestion)
{
    auto fragment = html::parseFragment(preparedQuestion);
    auto link = html::parseFragment(QStringLiteral(" <a class=\"qv-report-source\" href=\"%1\">查看原文 ↗</a>").arg(kSourceLink));
    html::Node* last = fragment->childCount() > 0 ? fragment->child(fragment->childCount() - 1) : nullptr;
    const QList<html::Node*> blocks = fragment->querySelectorAll(QStringLiteral("p,div,li,blockquote"));
    // The link joins the last block only when that block is itself the fragment's last child.
    // After "<p>a</p><p>b</p>" it lands inside the second paragraph; after "<p>a</p>tail" it goes
    // to the end of the fragment, behind "tail".
    html::Node* target = !blocks.isEmpty() && blocks.last() == last ? last : fragment.get();
    while (link->childCount() > 0)
        target->appendChild(link->child(0)->remove());
    return fragment->innerHtml();
}

QString submissionDate(const QString& createdAt)
{
    QDateTime time = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(createdAt, Qt::ISODate);
    if (!time.isValid())
        return {};
    // Eight hours are added to the UTC time, so the date can move on: "2024-12-31T17:05:00Z"
    // becomes 01:05 the next day and gives "2025年01月01日1时". The hour is not padded and the minutes
    // are dropped.
    const QDateTime beijing = time.toUTC().addSecs(8 * 3600);
    const QDate date = beijing.date();
    return QStringLiteral("%1年%2月%3日%4时")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(beijing.time().hour());
}

std::vector<Json> shownNotes(const std::vector<Json>& reports, const QStringList& hiddenIds, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    std::vector<Json> shown;
    for (const Json& note : reports) {
        if (hiddenIds.contains(html::valueText(note, "_id")))
            continue;
        // The search runs over text without markup, so a tag name or a link address does not
        // match. A blank query keeps each note that is not hidden.
        if (!needle.isEmpty() && !html::documentText(html::valueText(note, "message")).toLower().contains(needle)
            && !html::documentText(html::valueText(note, "reply")).toLower().contains(needle))
            continue;
        shown.push_back(note);
    }
    return shown;
}

std::optional<SourceTicket> sourceTicket(const Json& note)
{
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("word"), QStringLiteral("word-ticket")},
        {QStringLiteral("card"), QStringLiteral("card-ticket")},
        {QStringLiteral("lecture"), QStringLiteral("lecture-ticket")},
        {QStringLiteral("article"), QStringLiteral("saved-article-ticket")},
        {QStringLiteral("video"), QStringLiteral("saved-video-ticket")},
        {QStringLiteral("sentence"), QStringLiteral("sentence-ticket")},
        {QStringLiteral("paragraph"), QStringLiteral("paragraph-ticket")}};
    const QString type = html::valueText(note, "type");
    const std::string objectId = toStd(html::valueText(note, "objectId"));
    for (const auto& [kind, name] : names) {
        if (kind != type)
            continue;
        const QString path = QStringLiteral("/api/v1/article/") + name;
        if (type == QLatin1String("word"))
            return SourceTicket{path, {{"wordId", objectId}, {"language", "Chinese"}}};
        // A "card" note with objectId "7" and _id "r1" gives "/api/v1/article/card-ticket" with
        // {"cardId": "7", "reportId": "r1"}. A word is looked up by language instead and sends no
        // reportId.
        return SourceTicket{path, {{toStd(type + QStringLiteral("Id")), objectId}, {"reportId", toStd(html::valueText(note, "_id"))}}};
    }
    return std::nullopt;
}

} // namespace qv::reports
