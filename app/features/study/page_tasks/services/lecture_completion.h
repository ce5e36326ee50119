#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class HttpClient;

// Reports a watched teaching video: POST "/api/v1/study/finish-lecture/<task id>" with an empty
// object. Completes with nothing for a reply whose "status" is "success"; otherwise with the text
// to show: the "msg" of a failed request's JSON reply, else "任务完成记录暂未确认，请重试。" (a 200
// reply of another status included). The id is sent as one path segment; "." and ".." are refused.
QCoro::Task<std::optional<QString>> finishLecture(HttpClient& client, QString taskId);
// Reports a studied lecture page the same way: POST "/api/v1/study/finish-read-lecture/<task id>".
QCoro::Task<std::optional<QString>> finishReadLecture(HttpClient& client, QString taskId);

} // namespace qv
