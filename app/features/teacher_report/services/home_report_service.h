#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The requests of the teacher question dialogs (the home page's and the flashcard screen's), each
// with the token stored on the device ("请先登录。" without one).
class HomeReportService {
public:
    // GET `path`: the free questions left today (an integer ≥ 0, else a FormatError).
    static QCoro::Task<int> quota(QString path);
    // POSTs `body` to `path`; sent only while `sessionToken` is the session's token. The reply's
    // trimmed "email", when it names one; "提交失败，请重试。" without "status" = "success".
    static QCoro::Task<std::optional<QString>> submit(QString path, QString sessionToken, Json body);
    // The stored token, or a StateError "请先登录。".
    static QCoro::Task<QString> storedToken();
};

} // namespace qv
