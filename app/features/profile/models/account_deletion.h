#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qv {

// What the service says about the account's deletion request.
struct AccountDeletionState {
    // A request was already accepted: the reply is its receipt.
    bool pending = false;
    // For a new request: the calendar days within which it will be handled (1 to 30).
    int processingDays = 0;
    Json reply;

    // The state reply: "status" "success", then either "pending" true, or "pending" false with an
    // integer "processingDays" from 1 to 30. Anything else is a StateError.
    static AccountDeletionState fromReply(const Json* reply);
    // The receipt of a request just submitted: "status" "success" and "pending" true, else a StateError.
    static Json checkedReceipt(const Json* reply);
    // The receipt's "dueAt" as the device's local date ("2026年1月5日"); a FormatError when it is
    // missing or no date-time.
    static QString dueDate(const Json& receipt);
    static QString localDate(const QDateTime& moment);
};

} // namespace qv
