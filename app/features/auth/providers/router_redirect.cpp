/*
 * Works out where the router must go from the session status, the presence of a user and the
 * current path, with no state of its own. Two loading cases are tested first, because they depend
 * on more than the status; the switch then settles the rest.
 */
#include "features/auth/providers/router_redirect.h"

#include "features/auth/models/auth_state.h"

namespace qv {

namespace {

// Only the sign-in, start-up and connection error pages send a signed-in user home; other paths
// stand, so a page opened directly survives the restore.
std::optional<QString> signedIn(const QString& path)
{
    if (path == routes::login || path == routes::startup || path == routes::connectionError)
        return routes::home;
    return std::nullopt;
}

std::optional<QString> stayOn(const QString& page, const QString& path)
{
    if (path == page)
        return std::nullopt;
    return page;
}

} // namespace

std::optional<QString> routerRedirect(const AuthState& state, const QString& path)
{
    const AuthStatus status = state.status();
    const bool hasUser = state.user().has_value();
    // A sign-in runs on the sign-in page and keeps it.
    if (status == AuthStatus::loading && path == routes::login)
        return std::nullopt;
    // A sign-out runs on the page it was started from.
    if (status == AuthStatus::loading && hasUser)
        return signedIn(path);
    // Loading arrives here only without a user and away from the sign-in page.
    switch (status) {
    case AuthStatus::initial:
    case AuthStatus::loading:
        return stayOn(routes::startup, path);
    case AuthStatus::authenticated:
        return signedIn(path);
    case AuthStatus::unauthenticated:
        return stayOn(routes::login, path);
    case AuthStatus::connectionError:
        return stayOn(routes::connectionError, path);
    }
    return std::nullopt;
}

} // namespace qv
