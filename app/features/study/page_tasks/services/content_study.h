#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class HttpClient;
class StudyTask;

// What the study tasks that are done on a page of the service (a lecture page, an article or video
// practice) read from their task, and the completion query of a practice.
namespace content_study {

inline const QString lectureTicketPath = QStringLiteral("/api/v1/lecture/ticket");
inline const QString lectureOpenPath = QStringLiteral("/api/v1/lecture/open");
inline const QString articleTicketPath = QStringLiteral("/api/v1/article/ticket");
inline const QString videoTicketPath = QStringLiteral("/api/v1/article/video-ticket");
inline const QString articleOpenPath = QStringLiteral("/api/v1/article/open");

// The "_id" of the task record; nothing when absent or empty.
std::optional<QString> taskId(const StudyTask& task);
// The text "_id" of the reply's top-level "duration" object.
std::optional<QString> durationId(const StudyTask& task);
// The task record holds a "date" that is not null: the practice is a review.
bool hasDueDate(const StudyTask& task);
// The body of a lecture or practice ticket.
Json ticketBody(const QString& taskId, const QString& durationId);

// A completion reply says finished: a JSON object whose "finished" is the truth value true.
bool isFinishedReply(const Json& reply);
// GET "/api/v1/article/completion/<task id>"; true when the reply says finished. Throws when the
// request fails or the id cannot be a path segment.
QCoro::Task<bool> isPracticeFinished(HttpClient& client, QString taskId);

} // namespace content_study

} // namespace qv
