#pragma once

#include "core/json.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class HttpClient;

// The service's pages of the signed-in user are opened by ticket: a ticket endpoint answers with a
// one-time ticket, and the page is shown at a fixed open path with the ticket as the fragment.
namespace ticket_pages {

// Exactly 64 characters of 0-9 and a-f.
bool isValidTicket(const QString& ticket);
// The reply's "ticket" when the reply is a JSON object and the ticket is valid.
std::optional<QString> ticketOf(const Json& reply);
// The open path of a ticket path: "/api/v1/article/..." opens "/api/v1/article/open",
// "/api/v1/lecture/ticket" "/api/v1/lecture/open", "/api/v1/course-catalog/ticket"
// "/api/v1/course-catalog/open"; nothing for any other path.
std::optional<QString> openPathFor(const QString& ticketPath);
// The page's address: the origin of `base` (scheme, host, port), `openPath`, the ticket as fragment.
QUrl pageUrl(const QUrl& base, const QString& openPath, const QString& ticket);

struct Ticket {
    Json reply;
    QUrl pageUrl;
};

// POSTs `body` to `ticketPath` and makes the page address against the configured base address
// (never against the reply's address after redirects). Throws the request's failure, or a
// FormatError when the reply holds no valid ticket.
QCoro::Task<Ticket> requestTicket(HttpClient& client, QString ticketPath, Json body, QString openPath);

} // namespace ticket_pages

} // namespace qv
