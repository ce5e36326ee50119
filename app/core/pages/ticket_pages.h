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

// What a ticket reply must hold: most pages need the 64-character form; the course page takes any
// text.
enum class TicketForm { hex64, anyText };

// Exactly 64 characters of 0-9 and a-f.
bool isValidTicket(const QString& ticket);
// The reply's "ticket" when the reply is a JSON object and the ticket is a text of `form`.
std::optional<QString> ticketOf(const Json& reply, TicketForm form = TicketForm::hex64);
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

// The ticket of a reply and its page address against the configured base address (never against
// the reply's address after redirects). Throws a FormatError when the reply holds no ticket of
// `form`.
Ticket ticketFrom(const Json* reply, const QString& openPath, TicketForm form = TicketForm::hex64);

// POSTs `body` to `ticketPath` and reads the reply with `ticketFrom`. Throws the request's failure,
// or a FormatError when the reply holds no ticket of `form`.
QCoro::Task<Ticket> requestTicket(HttpClient& client, QString ticketPath, Json body, QString openPath,
                                  TicketForm form = TicketForm::hex64);

} // namespace ticket_pages

} // namespace qv
