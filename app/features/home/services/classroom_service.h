#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

// The requests of the classroom page, through the shared client.
class ClassroomService {
public:
    // GET "/api/v1/classroom": its "data", which must be an object with a numeric "intensity"
    // (else a TypeError).
    static QCoro::Task<Json> load();
    // POSTs `body` to "/api/v1/classroom/" + `path` ("intensity" or "switch-course"); any 2xx
    // reply is a success.
    static QCoro::Task<void> save(QString path, Json body);
};

} // namespace qv
