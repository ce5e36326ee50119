#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

class Router;
class RouterShell;

using PageFactory = std::function<std::unique_ptr<QWidget>()>;
using ShellFactory = std::function<std::unique_ptr<RouterShell>()>;
// The location to show instead of `path`, or nothing to stay.
using RedirectRule = std::function<std::optional<QString>(const QString& path)>;

// The pages of the app's locations. Each feature (and the root) registers the builders of its
// locations here before the router is made; the router itself knows no page.
class PageRegistry {
public:
    // The page at `location` (a location of `routes`); a later registration replaces an earlier one.
    void addPage(const QString& location, PageFactory build);
    // A page pushed by name (a name of `pushedPages`) onto the branch that asks for it.
    void addPushedPage(const QString& name, PageFactory build);
    // The navigation shell that holds the branches.
    void setShell(ShellFactory build);
    // The page of a location that no route matches (and of a route without a page).
    void setErrorPage(PageFactory build);
    // Runs before every location is shown; rules run in the order of registration.
    void addRedirect(RedirectRule rule);
    // Runs once the router is made, e.g. to follow the session state with Router::refresh.
    void onRouterCreated(std::function<void(Router&)> hook);

    bool hasPage(const QString& location) const;
    // The page at `location`, the error page when none is registered, or nullptr without either.
    std::unique_ptr<QWidget> build(const QString& location) const;
    std::unique_ptr<QWidget> buildErrorPage() const;
    // The pushed page of that name, or nullptr when none is registered.
    std::unique_ptr<QWidget> buildPushed(const QString& name) const;
    std::unique_ptr<RouterShell> buildShell() const;
    // The first rule's answer for `path`, or nothing when every rule lets it stay.
    std::optional<QString> redirect(const QString& path) const;
    const std::vector<std::function<void(Router&)>>& routerHooks() const { return m_hooks; }

private:
    QHash<QString, PageFactory> m_pages;
    QHash<QString, PageFactory> m_pushed;
    PageFactory m_errorPage;
    ShellFactory m_shell;
    std::vector<RedirectRule> m_redirects;
    std::vector<std::function<void(Router&)>> m_hooks;
};

} // namespace qv
