#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

class HttpClient;

// The reviews of reading and video practices that the service schedules: the lists, the status of
// one review, the postponement of all due ones, and the tutorial videos of the review page.
namespace media_review {

inline const QString listsPath = QStringLiteral("/api/v1/article/media-reviews");
inline const QString reviewTicketPath = QStringLiteral("/api/v1/article/media-review-ticket");
inline const QString materialTicketPath = QStringLiteral("/api/v1/article/material-ticket");
inline const QString statusPath = QStringLiteral("/api/v1/article/media-review-status/");
inline const QString postponePath = QStringLiteral("/api/v1/article/media-review-postpone");
inline const QString openPath = QStringLiteral("/api/v1/article/open");

struct Lists {
    QList<Json> due;
    QList<Json> completed;
};

// The lists of a reply: "due" and "completed", item by item. Throws FormatError when the reply's
// "status" is not "success", a value is not a list or an item is not a JSON object.
Lists readLists(const Json& reply);
// GET the lists.
QCoro::Task<Lists> loadLists(HttpClient& client);

// "视听练习" for a "watch_video" item, else "阅读练习"; " - "; then "prefix" and "name".
QString itemTitle(const Json& item);
// The title as the list shows it: every " - " reads " – ".
QString listTitle(const QString& title);
// The text form of an item's "taskId": a text as it is, anything else as its JSON.
QString taskKey(const Json& item);
// The item's "previousDates" as texts (absent or not a list: none).
QStringList previousDates(const Json& item);
// "moduleElementId" is a text of 24 hexadecimal digits of either case.
bool hasValidMaterialId(const Json& item);

// The "date" of a reply; null when the reply has none.
Json dateOf(const Json& reply);
// A status reply says the review is done: "status" is "success" and its date differs from the
// date that the ticket reply held.
bool isReviewDone(const Json& status, const Json& ticketDate);
// GET the status of the review of `taskId` (an item's "taskId"); throws when the request fails
// or the id cannot be a path segment.
QCoro::Task<bool> isReviewDoneNow(HttpClient& client, Json taskId, Json ticketDate);

// POST the postponement of every due review by `hours` (sent as a decimal number). Throws when
// the request fails or the reply is not a success.
QCoro::Task<void> postpone(HttpClient& client, double hours);

enum class Tutorial { shadowing, translation };
// The tutorial video on the service's media storage.
QUrl tutorialUrl(Tutorial tutorial);

} // namespace media_review

} // namespace qv
