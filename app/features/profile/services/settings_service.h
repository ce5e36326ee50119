#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace qv {

// The settings map the service keeps for the learner, with the users they referred.
struct SettingsSnapshot {
    Json settings = Json::object();
    Json referred = Json::array();
};

// The settings requests of the service, through the shared client (which adds the session token).
class SettingsService {
public:
    // GET "/api/v1/settings": an object with an object "settings" and a list "referred", else a
    // FormatError ("response-not-map", "settings-not-map", "referred-not-list").
    static QCoro::Task<SettingsSnapshot> load();
    // The "avatar" text of GET "/api/v1/settings", or nothing when the map holds no text there.
    static QCoro::Task<std::optional<QString>> avatarUrl();
    // POST "/api/v1/settings" with `change` (one key and its value). Whatever "settings" the reply
    // holds goes to the study keyboard settings under `token` first, even when the caller has gone
    // meanwhile; then it must be an object (else a FormatError), and it is the whole map after the change.
    static QCoro::Task<Json> save(Json change, QString token);

    // The text of a failed load for the page and the debug log: "HTTP 500; badResponse",
    // "HTTP none; connectionError", a format error's text, or the kind of failure.
    static QString loadFailureText(const std::exception_ptr& error);
    // The reply's "message" text when `error` is a request error whose reply body is an object holding one.
    static std::optional<QString> serviceMessage(const std::exception_ptr& error);

    // The account deletion, over https only and without following redirects.
    static bool serviceUsesHttps();
    // GET "/api/v1/settings/account-deletion": the reply's JSON (nothing when it is not JSON).
    static QCoro::Task<std::optional<Json>> deletionState();
    // POST "/api/v1/settings/account-deletion" {"password", "confirm": true, "processingDays"}:
    // the reply's JSON. The password goes out exactly as given and is never logged.
    static QCoro::Task<std::optional<Json>> requestDeletion(QString password, int processingDays);
};

} // namespace qv
