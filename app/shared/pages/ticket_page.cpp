/*
 * Exchanges a request for a ticket, shows the ticket's page and waits until it is closed.
 * openTicketPage does the work and lets errors through; openTicketPageOrSay wraps it and turns
 * them into a snack bar.
 */
#include "shared/pages/ticket_page.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "shared/pages/read_lecture_page.h"
#include "core/pages/ticket_pages.h"

#include <QPointer>

namespace qv {

QCoro::Task<std::optional<Json>> openTicketPage(QWidget* caller, QString sessionToken, TicketPageRequest request)
{
    const PageGuard guard(caller);
    ticket_pages::Ticket ticket = co_await ticket_pages::requestTicket(ApiClient::dio(), request.ticketPath,
                                                                      request.body, request.openPath, request.ticketForm);
    // Both can change during the request. An empty token shows nothing, even if the active token
    // is empty too.
    if (!guard || sessionToken.isEmpty() || activeAuthToken() != sessionToken)
        co_return std::nullopt;
    Router* router = Router::of(caller);
    if (!router)
        throw StateError(QStringLiteral("no navigator to show the page"));

    auto page = std::make_unique<ReadLecturePage>(request.title, ticket.pageUrl);
    // Taken before the move, which gives the page away; it turns null if the page is deleted, and
    // whileOpen is then skipped.
    const QPointer<QWidget> shown(page.get());
    QCoro::Task<void> closed = router->pushAndWait(std::move(page), caller);
    CancelToken stop;
    if (request.whileOpen && shown)
        fireAndForget(request.whileOpen(shown.data(), ticket.reply, stop), "ticket page step");
    co_await std::move(closed);
    // whileOpen runs beside this wait, so it has to be told that the page has closed.
    stop.cancel();
    Json reply = ticket.reply;
    co_return reply;
}

} // namespace qv

namespace qv {

QCoro::Task<void> openTicketPageOrSay(QWidget* caller, QString sessionToken, TicketPageRequest request,
                                      QString failureText)
{
    // The caller may be deleted during the wait. sessionToken is copied into the call, not moved,
    // because the catch block compares it again.
    const QPointer<QWidget> page(caller);
    try {
        co_await openTicketPage(caller, sessionToken, std::move(request));
    } catch (...) {
        if (page && activeAuthToken() == sessionToken)
            showSnackBar(page, failureText);
    }
}

} // namespace qv
