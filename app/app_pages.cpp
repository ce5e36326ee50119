/*
 * Builds the registry the router works from: the session redirect, the shell, the error page, the
 * routed pages and the two pushed pages. What it hands over are factories and callbacks, not
 * finished widgets. Many of them keep the address of the provider container, so the container must
 * outlive the registry and whatever still holds its callbacks. Session routing has two halves that
 * depend on each other: a redirect computed from the authentication state and the path, and a
 * listener that makes the router refresh when that state changes.
 */
#include "app_pages.h"

#include "core/providers/providers.h"
#include "core/routes.h"
#include "core/routing/router.h"
#include "features/auth/providers/auth_provider.h"
#include "features/auth/providers/router_redirect.h"
#include "features/auth/screens/connection_error_screen.h"
#include "features/auth/screens/login_screen.h"
#include "features/auth/screens/startup_screen.h"
#include "features/dictionary/screens/dictionary_landing.h"
#include "features/home/screens/classroom_screen.h"
#include "features/home/screens/home_screen.h"
#include "features/library/screens/library_landing.h"
#include "features/listening/screens/listening_landing.h"
#include "features/profile/screens/profile_landing.h"
#include "features/profile/screens/settings_screen.h"
#include "features/reports/screens/reports_screen.h"
#include "features/statistics/screens/statistics_screen.h"
#include "features/study/page/screens/study_screen.h"
#include "features/study/page_tasks/screens/media_review_screen.h"
#include "shared/widgets/app_shell.h"
#include "shared/widgets/route_error_screen.h"

#include <QPointer>

namespace qv {

// The redirect reads the authentication state afresh on each call, so no copy of the session is
// kept here. The listener carries no decision of its own; without it, nothing here would make the
// router reconsider the current location after a login or logout until the next navigation.
void registerSessionRouting(PageRegistry& pages, ProviderContainer& container)
{
    ProviderContainer* c = &container;
    pages.addRedirect([c](const QString& path) { return routerRedirect(c->read(authProvider)->state(), path); });
    pages.onRouterCreated([c](Router& router) {
        Router* r = &router;
        c->listen<AuthNotifier>(authProvider, r, [r](AuthNotifier&) { r->refresh(); });
    });
}

PageRegistry appPages(ProviderContainer& container)
{
    // The factories run after this function has returned, so they capture this pointer by value.
    ProviderContainer* c = &container;
    PageRegistry pages;
    registerSessionRouting(pages, container);
    pages.setShell([] { return std::make_unique<AppShell>(); });
    pages.setErrorPage([] { return std::make_unique<RouteErrorScreen>(); });

    pages.addPage(routes::login, [c] { return std::make_unique<LoginScreen>(*c); });
    pages.addPage(routes::startup, [] { return std::make_unique<StartupScreen>(); });
    pages.addPage(routes::connectionError, [c] { return std::make_unique<ConnectionErrorScreen>(*c); });

    pages.addPage(routes::home, [c] { return std::make_unique<HomeScreen>(*c); });
    pages.addPage(routes::study, [c] { return std::make_unique<StudyScreen>(nullptr, c); });
    pages.addPage(routes::classroom, [c] { return std::make_unique<ClassroomScreen>(*c); });
    pages.addPage(routes::statistics, [c] { return std::make_unique<StatisticsScreen>(*c); });
    pages.addPage(routes::dictionary, [] { return std::make_unique<DictionaryLanding>(); });
    pages.addPage(routes::library, [] { return std::make_unique<LibraryLanding>(); });
    pages.addPage(routes::reports, [] { return std::make_unique<ReportsScreen>(); });
    pages.addPage(routes::listening, [] { return std::make_unique<ListeningLanding>(); });
    pages.addPage(routes::profile, [c] { return std::make_unique<ProfileLanding>(*c); });

    pages.addPushedPage(pushedPages::settings, [] { return std::make_unique<SettingsScreen>(); });
    pages.addPushedPage(pushedPages::mediaReview, [] {
        // "进入下一项学习任务" closes the review and goes on to the study page.
        auto shown = std::make_shared<QPointer<QWidget>>();
        // The callback needs the screen's address, but it must be passed to the constructor that
        // creates the screen. The shared holder solves this: it is captured empty and filled right
        // after construction.
        auto review = std::make_unique<MediaReviewScreen>([shown] {
            // The QPointer turns null when the screen is destroyed, so a late call ends quietly,
            // as does a call while the screen belongs to no router.
            QWidget* self = shown->data();
            Router* router = self ? Router::of(self) : nullptr;
            if (!router)
                return;
            // The router was looked up before the pop, so the second step does not need the screen
            // any more.
            router->pop(self);
            router->go(routes::study);
        });
        *shown = review.get();
        return review;
    });
    return pages;
}

} // namespace qv
