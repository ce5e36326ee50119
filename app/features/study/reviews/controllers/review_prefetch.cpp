/*
 * Picks which upcoming review cards are asked for ahead and turns the reply into tasks that can be
 * shown. Ids come from the current task, the reply is filtered and put in the order of those ids,
 * and each kept item is later rebuilt as a task. The functions hold no state, so the caller passes
 * the ids and card type it asked with.
 */
#include "features/study/reviews/controllers/review_prefetch.h"

#include "core/errors.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qv {

namespace {

const Json* objectMember(const Json& object, std::string_view key)
{
    // A missing member and one that is not an object both come back as null, so callers need one
    // test.
    const Json* value = jsonMember(object, key);
    return value && value->is_object() ? value : nullptr;
}

} // namespace

QStringList reviewPrefetchIds(const ReviewFlashcardTask& task, int limit)
{
    const auto own = task.task() ? task.task()->id() : std::nullopt;
    QStringList ids;
    QSet<QString> seen;
    for (const Json& record : task.nextFiftyTasks()) {
        // The limit counts kept ids, not records: with limit 2 and the ids a, a, b, c the repeat
        // is skipped and the loop stops before c.
        if (ids.size() >= limit)
            break;
        if (!record.is_object())
            continue;
        const auto id = jsonOptionalString(record, "_id");
        if (!id || (own && *id == *own) || seen.contains(*id))
            continue;
        seen.insert(*id);
        ids.append(*id);
    }
    return ids;
}

bool reviewPrefetchItemAccepted(const Json& item, const std::optional<QString>& cardType)
{
    if (!item.is_object())
        return false;
    const auto taskId = jsonOptionalString(item, "taskId");
    const Json* task = objectMember(item, "task");
    const Json* card = objectMember(item, "card");
    if (!taskId || !task || !card)
        return false;
    const auto flashcard = jsonOptionalString(*task, "flashcard");
    const auto cardId = jsonOptionalString(*card, "_id");
    // `taskId` is set by now, so a task without "_id" fails here. `cardId` needs its own test, or
    // a missing card id would match a missing "flashcard".
    return jsonOptionalString(*task, "_id") == taskId
        && jsonOptionalString(*task, "type") == QStringLiteral("review_flashcard")
        && jsonOptionalString(*card, "type") == cardType && jsonOptionalString(*task, "date").has_value()
        && cardId.has_value() && cardId == flashcard;
}

QList<Json> reviewPrefetchItems(const Json& reply, const QStringList& ids, const std::optional<QString>& cardType)
{
    if (!reply.is_object())
        throw FormatError(QStringLiteral("Expected JSON object"));
    if (jsonOptionalString(reply, "status") != QStringLiteral("success"))
        return {};
    const Json* cards = jsonMember(reply, "cards");
    if (!cards || !cards->is_array())
        return {};
    QHash<QString, Json> byTask;
    for (const Json& item : *cards) {
        if (!item.is_object())
            throw FormatError(QStringLiteral("Expected JSON object"));
        if (reviewPrefetchItemAccepted(item, cardType))
            byTask.insert(*jsonOptionalString(item, "taskId"), item);
    }
    QList<Json> items;
    // Walking the requested ids also drops items that were not asked for: ids a, b, c with a reply
    // of c, x, a give a, c.
    for (const QString& id : ids) {
        if (const auto it = byTask.constFind(id); it != byTask.constEnd())
            items.append(*it);
    }
    return items;
}

std::shared_ptr<const ReviewFlashcardTask> nextReviewTask(const ReviewFlashcardTask& previous, const Json& item)
{
    Json reply = Json::object();
    reply["status"] = "success";
    for (const char* key : {"task", "card", "reports"}) {
        if (const Json* value = jsonMember(item, key))
            reply[key] = *value;
    }
    // A count of 12 becomes 11 and 0 stays 0; an absent count stays absent.
    if (const auto count = previous.numberOfCards())
        reply["numberOfCards"] = std::max<qint64>(0, *count - 1);
    if (const auto count = previous.numOfCurrentCardType())
        reply["numOfCurrentCardType"] = std::max<qint64>(0, *count - 1);
    return std::make_shared<const ReviewFlashcardTask>(std::move(reply));
}

} // namespace qv
