#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "core/pages/ticket_pages.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace qv {

// What a screen asks of `openTicketPage`.
struct TicketPageRequest {
    QString ticketPath;
    Json body = Json::object();
    QString openPath;
    QString title;
    ticket_pages::TicketForm ticketForm = ticket_pages::TicketForm::hex64;
    // Runs right after the page was pushed (a completion poll); it gets the shown page and the ticket
    // reply, may close the page itself, and is cancelled through `stop` when the page has closed.
    std::function<QCoro::Task<void>(QWidget* page, Json reply, CancelToken stop)> whileOpen;
};

// Asks the ticket endpoint for a ticket and shows the page (a ReadLecturePage) on the navigator of
// `caller`; completes with the ticket reply when the page has been closed. Completes with nothing,
// showing no page, when `caller` went away or `sessionToken` is no longer the active one by the
// time the reply arrives. Throws when the request fails or the reply holds no ticket of its form (the
// caller shows its own text).
QCoro::Task<std::optional<Json>> openTicketPage(QWidget* caller, QString sessionToken, TicketPageRequest request);

} // namespace qv

namespace qv {

// `openTicketPage`, showing `failureText` as a snack bar on `caller` when the request fails or the
// ticket is refused (only while the caller is still shown and the session is the same).
QCoro::Task<void> openTicketPageOrSay(QWidget* caller, QString sessionToken, TicketPageRequest request,
                                      QString failureText);

} // namespace qv
