/*
 * Holds what is known about a failed request and turns it into text, and implements the cancel
 * state and header lookup that requests use. The accessors that look into the reply give nothing
 * when there is none, so callers need no check of their own. The server's texts also need a JSON
 * object as the body.
 */
#include "core/network/request_error.h"

namespace qv {

QString toString(RequestErrorKind kind)
{
    switch (kind) {
    case RequestErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case RequestErrorKind::connectTimeout:
        return QStringLiteral("connectTimeout");
    case RequestErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case RequestErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case RequestErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case RequestErrorKind::cancelled:
        return QStringLiteral("cancelled");
    case RequestErrorKind::other:
        break;
    }
    return QStringLiteral("other");
}

RequestError::RequestError(RequestErrorKind kind, QUrl url, RequestOptions options, std::optional<HttpResponse> response,
                           QString detail, std::exception_ptr cause)
    : m_kind(kind)
    , m_url(std::move(url))
    , m_options(std::move(options))
    , m_response(std::move(response))
    , m_detail(std::move(detail))
    , m_cause(std::move(cause))
{
}

std::optional<int> RequestError::status() const
{
    if (!m_response)
        return std::nullopt;
    return m_response->status;
}

std::optional<QString> RequestError::serverMessage() const
{
    if (!m_response)
        return std::nullopt;
    const Json* body = m_response->jsonObject();
    if (!body)
        return std::nullopt;
    // "msg" is read only when "message" yields nothing.
    if (auto text = jsonOptionalString(*body, "message"))
        return text;
    return jsonOptionalString(*body, "msg");
}

std::optional<QString> RequestError::serverCode() const
{
    if (!m_response)
        return std::nullopt;
    const Json* body = m_response->jsonObject();
    return body ? jsonOptionalString(*body, "code") : std::nullopt;
}

// A 401 without detail reads "badResponse /api/v1/auth/login (HTTP 401)".
QString RequestError::describe() const
{
    // The path only: query strings may carry identifiers, and headers are never logged.
    QString text = QStringLiteral("%1 %2").arg(toString(m_kind), m_url.path());
    if (m_response)
        text += QStringLiteral(" (HTTP %1)").arg(m_response->status);
    if (!m_detail.isEmpty())
        text += QStringLiteral(": ") + m_detail;
    return text;
}

const char* RequestError::what() const noexcept
{
    // The text is built on the first call and kept in the error, because the returned pointer must
    // stay valid after describe()'s temporary string is gone.
    if (m_what.empty())
        m_what = describe().toStdString();
    return m_what.c_str();
}

CancelToken::CancelToken()
    : m_state(std::make_shared<Signal>())
{
}

void CancelToken::cancel()
{
    if (m_state->fired)
        return;
    // The flag is set before the signal goes out: a slot that asks isCancelled() sees true, and
    // one that calls cancel() again returns early instead of emitting twice.
    m_state->fired = true;
    Q_EMIT m_state->cancelled();
}

bool CancelToken::isCancelled() const
{
    return m_state->fired;
}

CancelToken::Signal* CancelToken::signal() const
{
    // The shared state keeps ownership, so the pointer is good only while some copy of the token
    // lives. A listener that connects after cancelling gets no signal and has to look at
    // isCancelled().
    return m_state.get();
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        // Names match in any letter case and the first match wins when a header is repeated.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace qv
