#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace qv {

class HttpClient;

// Reports a watched teaching video: POST "/api/v1/study/finish-lecture/<task id>" with an empty
// object. Completes for a reply whose "status" is "success"; otherwise throws (the request's
// failure, or a StateError for any other reply). The id is sent as one path segment; "." and ".."
// are refused.
QCoro::Task<void> finishLecture(HttpClient& client, QString taskId);

// The text shown for a failed `finishLecture`: the "msg" of a failed request's JSON reply, else
// "任务完成记录暂未确认，请重试。".
QString lectureCompletionErrorText(const std::exception_ptr& error);

} // namespace qv
