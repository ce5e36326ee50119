#pragma once

#include "core/json.h"
#include "features/study/page/models/study_task.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

// The most review cards one batch asks for ahead.
inline constexpr int kReviewPrefetchLimit = 50;

// The ids of the upcoming review tasks to ask for: each record's "_id" (records that are not
// objects and ids that are not texts are left out), without the task's own id, each id once
// (first place kept), at most `limit`.
QStringList reviewPrefetchIds(const ReviewFlashcardTask& task, int limit = kReviewPrefetchLimit);

// Whether a prefetched item may be served after a card of `cardType`: "taskId" a text, "task" and
// "card" objects, the task's "_id" equal to "taskId", its "type" "review_flashcard", its "date" a
// text, the card's "type" equal to `cardType` (none on both sides counts as equal) and the card's
// "_id" equal to the task's "flashcard".
bool reviewPrefetchItemAccepted(const Json& item, const std::optional<QString>& cardType);

// The items of a prefetch reply to serve, in the order of `ids` (whatever order the reply used);
// a later item for the same task id replaces an earlier one. Nothing unless "status" is "success";
// a "cards" that is not a list gives nothing. Throws FormatError "Expected JSON object" when the
// reply or one of its items is not an object.
QList<Json> reviewPrefetchItems(const Json& reply, const QStringList& ids, const std::optional<QString>& cardType);

// The task on screen after `previous` when the next card is `item`: a successful review task of
// the item's "task", "card" and "reports", with the previous counts less one (never below 0).
std::shared_ptr<const ReviewFlashcardTask> nextReviewTask(const ReviewFlashcardTask& previous, const Json& item);

} // namespace qv
