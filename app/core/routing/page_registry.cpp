/*
 * Stores factories for pages, the shell and the error page, along with redirect rules and router
 * hooks, and runs a factory anew for each page or shell asked for. An empty factory is treated
 * like a missing one, since calling an empty std::function throws.
 */
#include "core/routing/page_registry.h"

#include "core/routing/router_shell.h"

#include <QWidget>

namespace qv {

void PageRegistry::addPage(const QString& location, PageFactory build)
{
    m_pages.insert(location, std::move(build));
}

void PageRegistry::addPushedPage(const QString& name, PageFactory build)
{
    m_pushed.insert(name, std::move(build));
}

std::unique_ptr<QWidget> PageRegistry::buildPushed(const QString& name) const
{
    const auto found = m_pushed.constFind(name);
    return found != m_pushed.constEnd() && *found ? (*found)() : nullptr;
}

void PageRegistry::setShell(ShellFactory build)
{
    m_shell = std::move(build);
}

void PageRegistry::setErrorPage(PageFactory build)
{
    m_errorPage = std::move(build);
}

void PageRegistry::addRedirect(RedirectRule rule)
{
    m_redirects.push_back(std::move(rule));
}

void PageRegistry::onRouterCreated(std::function<void(Router&)> hook)
{
    m_hooks.push_back(std::move(hook));
}

bool PageRegistry::hasPage(const QString& location) const
{
    return m_pages.contains(location);
}

// Never returns null: a missing factory, or one that yields nothing, leads to the error page, and
// that in turn to a bare widget.
std::unique_ptr<QWidget> PageRegistry::build(const QString& location) const
{
    const auto found = m_pages.constFind(location);
    if (found != m_pages.constEnd() && *found) {
        if (std::unique_ptr<QWidget> page = (*found)())
            return page;
    }
    return buildErrorPage();
}

std::unique_ptr<QWidget> PageRegistry::buildErrorPage() const
{
    if (m_errorPage) {
        if (std::unique_ptr<QWidget> page = m_errorPage())
            return page;
    }
    // Nothing registered: an empty page rather than none.
    return std::make_unique<QWidget>();
}

std::unique_ptr<RouterShell> PageRegistry::buildShell() const
{
    return m_shell ? m_shell() : nullptr;
}

// The first rule that answers ends the search, even when its answer is `path` itself; later rules
// are then not asked.
std::optional<QString> PageRegistry::redirect(const QString& path) const
{
    for (const RedirectRule& rule : m_redirects) {
        if (std::optional<QString> next = rule(path))
            return next;
    }
    return std::nullopt;
}

} // namespace qv
