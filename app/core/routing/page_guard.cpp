/*
 * Remembers a page and the session token active at that moment, and tests on request whether both
 * still hold.
 */
#include "core/routing/page_guard.h"

#include "core/routing/navigator.h"
#include "core/session.h"

namespace qv {

PageGuard::PageGuard(QWidget* page)
    : m_page(page)
    , m_token(activeAuthToken())
{
}

bool PageGuard::isValid() const
{
    if (!m_page || activeAuthToken() != m_token)
        return false;
    // A removed ancestor ends the page's life too. Only the window's hidden state counts, so a
    // page merely covered by another stays valid.
    for (const QWidget* w = m_page; w; w = w->parentWidget()) {
        if (Navigator::isRemoved(w))
            return false;
        if (w->isWindow())
            return !w->isHidden();
    }
    return true;
}

} // namespace qv
