#pragma once

#include "core/json.h"
#include "core/network/http_types.h"

#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace qv {

enum class RequestErrorKind {
    connectionError,
    connectTimeout,
    receiveTimeout,
    sendTimeout,
    badResponse, // the service answered with a status outside 200..299
    cancelled,
    other, // refused before sending, TLS failure, an unreadable reply, …
};

QString toString(RequestErrorKind kind);

// The one failure type of a request. A network failure (no reply) is told apart from a reply
// with a status and a body by `response()`; `OfflineStore::networkFailure` is the one test.
class RequestError : public std::exception {
public:
    RequestError(RequestErrorKind kind, QUrl url, RequestOptions options, std::optional<HttpResponse> response = {},
                 QString detail = {}, std::exception_ptr cause = {});

    RequestErrorKind kind() const noexcept { return m_kind; }
    const QUrl& url() const noexcept { return m_url; }
    // The options the request went out with, including the "sessionToken" noted by the hook.
    const RequestOptions& options() const noexcept { return m_options; }
    const std::optional<HttpResponse>& response() const noexcept { return m_response; }
    std::optional<int> status() const;
    // The failure that refused the request before it was sent (a StateError), if any.
    const std::exception_ptr& cause() const noexcept { return m_cause; }
    const QString& detail() const noexcept { return m_detail; }

    // The reply body's "message" or "msg" text, when the body is a JSON object holding one.
    std::optional<QString> serverMessage() const;
    // The reply body's "code" text, when present.
    std::optional<QString> serverCode() const;

    QString describe() const; // for the debug console
    const char* what() const noexcept override;

private:
    RequestErrorKind m_kind;
    QUrl m_url;
    RequestOptions m_options;
    std::optional<HttpResponse> m_response;
    QString m_detail;
    std::exception_ptr m_cause;
    mutable std::string m_what;
};

} // namespace qv
