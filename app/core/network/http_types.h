#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace qv {

// Cancels the requests it was given to. Copies share one state; cancelling is final.
class CancelToken {
public:
    CancelToken();
    void cancel();
    bool isCancelled() const;
    // An object that emits `cancelled` once; requests listen to it.
    class Signal;
    Signal* signal() const;

private:
    std::shared_ptr<Signal> m_state;
};

class CancelToken::Signal : public QObject {
    Q_OBJECT
public:
    bool fired = false;
Q_SIGNALS:
    void cancelled();
};

enum class BodyKind { json, form, raw };

// Not an aggregate on purpose: g++ 12 destroys an aggregate temporary twice when it is created
// inside a co_await expression (as the `= {}` default argument of the client's calls is).
struct RequestOptions {
    RequestOptions() {}
    // No session token is added by the request hook.
    bool publicRequest = false;
    // The session token the caller's page was opened under; the request goes out only while it is current.
    std::optional<QString> expectedAiToken;
    // Set by the request hook: the session token it put into "Authorization".
    std::optional<QString> sessionToken;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    bool followRedirects = true;
    // Extra headers; a header named here replaces the client's default of that name.
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> contentType;
    CancelToken cancel;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QUrl url;
    // The decoded body when the reply declares a JSON content type and parses; otherwise nothing.
    std::optional<Json> json;

    QString text() const { return QString::fromUtf8(body); }
    // The JSON body when it is an object; otherwise nothing.
    const Json* jsonObject() const { return json && json->is_object() ? &*json : nullptr; }
    QByteArray header(const QByteArray& name) const;
};

} // namespace qv
