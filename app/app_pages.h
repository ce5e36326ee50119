#pragma once

#include "core/routing/page_registry.h"

namespace qv {

class ProviderContainer;

// Every location's page, the shell, the error page and the session's redirect: the one place
// where the app's pages are plugged into the router. A new page is one more line here.
PageRegistry appPages(ProviderContainer& container);

// Only the session's part: the redirect that follows `authProvider` and the router's refresh on
// each change of the session state (for tests that register pages of their own).
void registerSessionRouting(PageRegistry& pages, ProviderContainer& container);

} // namespace qv
