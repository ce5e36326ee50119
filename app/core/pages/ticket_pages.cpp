/*
 * Turns a ticket endpoint's reply into the address of the page to show. requestTicket posts the
 * body and passes the JSON to ticketFrom, which gets the ticket through ticketOf and the address
 * through pageUrl. No state is kept between calls.
 */
#include "core/pages/ticket_pages.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"

#include <QRegularExpression>

namespace qv::ticket_pages {

bool isValidTicket(const QString& ticket)
{
    // \z matches only at the very end, where $ would also accept a trailing newline, so 64 good
    // characters plus a line break fail, as does an uppercase A.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{64}\\z"));
    return pattern.match(ticket).hasMatch();
}

std::optional<QString> ticketOf(const Json& reply, TicketForm form)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto ticket = jsonOptionalString(reply, "ticket");
    if (!ticket || (form == TicketForm::hex64 && !isValidTicket(*ticket)))
        return std::nullopt;
    return ticket;
}

std::optional<QString> openPathFor(const QString& ticketPath)
{
    if (ticketPath.startsWith(QLatin1String("/api/v1/article/")))
        return QStringLiteral("/api/v1/article/open");
    if (ticketPath == QLatin1String("/api/v1/lecture/ticket"))
        return QStringLiteral("/api/v1/lecture/open");
    if (ticketPath == QLatin1String("/api/v1/course-catalog/ticket"))
        return QStringLiteral("/api/v1/course-catalog/open");
    return std::nullopt;
}

QUrl pageUrl(const QUrl& base, const QString& openPath, const QString& ticket)
{
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    // port() is -1 when the base names no port, and setting -1 leaves the port out here too.
    url.setPort(base.port());
    url.setPath(openPath);
    url.setFragment(ticket);
    return url;
}

Ticket ticketFrom(const Json* reply, const QString& openPath, TicketForm form)
{
    const auto ticket = reply ? ticketOf(*reply, form) : std::nullopt;
    if (!ticket)
        throw FormatError(QStringLiteral("Invalid page ticket"));
    // A null reply has already thrown above, so the dereference holds. The JSON is copied, so the
    // Ticket outlives the response it came from.
    return Ticket{*reply, pageUrl(config().baseUrl, openPath, *ticket)};
}

QCoro::Task<Ticket> requestTicket(HttpClient& client, QString ticketPath, Json body, QString openPath, TicketForm form)
{
    const HttpResponse reply = co_await client.post(ticketPath, std::move(body));
    Ticket result = ticketFrom(reply.jsonObject(), openPath, form);
    co_return result;
}

} // namespace qv::ticket_pages
