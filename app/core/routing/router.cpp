/*
 * Turns a location into widgets: the path is normalized, passed through the redirect rules,
 * matched against the route table and shown either in a branch of the shell or in a separate
 * navigator beside it. The view holds both, and its current widget decides which navigator counts
 * as current. go(), goBranch() and refresh() first compare the session key with the stored one;
 * when it differs, open dialogs and the whole shell are dropped, so that no page of the former
 * session is reused. Widgets are held through guarded pointers, because the view's children can be
 * deleted elsewhere.
 */
#include "core/routing/router.h"

#include "core/routing/navigator.h"
#include "core/routing/router_shell.h"
#include "core/session.h"
#include "core/ui/dialog_barrier.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QRegularExpression>
#include <QStackedWidget>

#include <array>

namespace qv {

const Provider<PageRegistry> pageRegistryProvider{[](Ref&) { return PageRegistry{}; }};

// The router takes the registry by value, so pages registered after this point do not reach it.
const Provider<std::shared_ptr<Router>> appRouterProvider{[](Ref& ref) {
    return std::make_shared<Router>(ref.container(), ref.read(pageRegistryProvider));
}};

namespace {

// Each router's view, for a widget to find its router by: a property would be sought among all
// the properties of each ancestor's classes first. An entry goes with its view.
QHash<const QWidget*, Router*>& routerViews()
{
    // Never destroyed: a view may go after the program's statics.
    static auto* const views = new QHash<const QWidget*, Router*>;
    return *views;
}
// More would mean two routes redirecting to each other.
constexpr int maxRedirects = 8;

struct BranchRoute {
    QString path;
    int branch;
    // The route's parent within the branch, for sub-routes.
    QString parent;
};

// The branch numbers must agree with branchRoot() and with the order of the shell's branches. A
// parent is a single level: it is put below its sub-route without looking up a parent of its own.
const std::array<BranchRoute, 9>& branchRoutes()
{
    static const std::array<BranchRoute, 9> table{{
        {routes::home, 0, {}},
        {routes::study, 0, routes::home},
        {routes::classroom, 0, routes::home},
        {routes::statistics, 0, routes::home},
        {routes::dictionary, 1, {}},
        {routes::library, 2, {}},
        {routes::reports, 3, {}},
        {routes::listening, 4, {}},
        {routes::profile, 5, {}},
    }};
    return table;
}

// The index is not checked here; goBranch() has done so before it calls.
const QString& branchRoot(int branch)
{
    static const std::array<QString, routes::branchCount> roots{routes::home,    routes::dictionary,
                                                                  routes::library, routes::reports,
                                                                  routes::listening, routes::profile};
    return roots[size_t(branch)];
}

bool isBesideShell(const QString& path)
{
    return path == routes::login || path == routes::startup || path == routes::connectionError;
}

// The location's path: without query or fragment, "/" for nothing.
QString normalized(const QString& location)
{
    QString path = location;
    // Cuts at whichever mark comes first: "/library?a=1#b" becomes "/library", and "?a=1" becomes
    // empty and so "/".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    if (path.isEmpty())
        path = routes::home;
    return path;
}

// Changes when either the token or the user changes. The separator keeps pairs such as "ab" + "c"
// and "a" + "bc" apart.
QString currentSessionKey()
{
    return activeAuthToken() + QChar(0x1f) + activeUserId();
}

} // namespace

struct Router::Match {
    enum class Kind { branch, beside, unmatched } kind = Kind::unmatched;
    int branch = -1;
    // The routes of the branch's stack, bottom first.
    QStringList chain;

    // Matches whole paths only. "/study" gives branch 0 with the chain "/", "/study"; "/library"
    // gives branch 2 with itself alone; an unknown path keeps the default kind, unmatched.
    static Match of(const QString& path)
    {
        Match match;
        if (isBesideShell(path)) {
            match.kind = Kind::beside;
            return match;
        }
        for (const BranchRoute& route : branchRoutes()) {
            if (route.path != path)
                continue;
            match.kind = Kind::branch;
            match.branch = route.branch;
            if (!route.parent.isEmpty())
                match.chain << route.parent;
            match.chain << route.path;
            return match;
        }
        return match;
    }
};

Router::Router(ProviderContainer& container, PageRegistry pages, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_pages(std::move(pages))
    , m_view(new QStackedWidget)
    , m_sessionKey(currentSessionKey())
{
    m_view->setObjectName(QStringLiteral("routerView"));
    // The plain address serves as the key, since a guarded pointer would be empty by the time
    // `destroyed` is emitted.
    const QWidget* view = m_view.data();
    routerViews().insert(view, this);
    connect(m_view.data(), &QObject::destroyed, [view] { routerViews().remove(view); });
    // Hooks run before the first location is shown, but after the view is in the table and the
    // session key is noted.
    for (const auto& hook : m_pages.routerHooks())
        hook(*this);
    go(routes::home);
}

Router::~Router()
{
    for (const auto& dialog : std::as_const(m_dialogs)) {
        if (dialog)
            delete dialog.data();
    }
    // Its entry in the table of views goes with the view.
    if (m_view)
        delete m_view.data();
}

QWidget* Router::view() const
{
    return m_view.data();
}

ProviderContainer& Router::container() const
{
    return m_container;
}

Router* Router::of(const QWidget* widget)
{
    const QHash<const QWidget*, Router*>& views = routerViews();
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto found = views.constFind(w); found != views.cend())
            return found.value();
    }
    return nullptr;
}

// Within the shell this is the topmost page built for a location, so pages pushed without one do
// not change it. Beside the shell it is the path noted by show().
QString Router::location() const
{
    if (m_view && m_shell && m_view->currentWidget() == m_shell) {
        if (Navigator* navigator = m_shell->currentNavigator())
            return navigator->location();
    }
    return m_topPath;
}

// The session check comes first: show() would otherwise keep pages of the old session whose
// locations happen to match.
void Router::go(const QString& location)
{
    checkSession();
    show(redirected(normalized(location)));
}

// Gives -1 while a page beside the shell is shown, so goBranch() can return even to the branch the
// shell last had open.
int Router::currentBranch() const
{
    if (m_view && m_shell && m_view->currentWidget() == m_shell)
        return m_shell->currentBranch();
    return -1;
}

void Router::goBranch(int index)
{
    if (index < 0 || index >= routes::branchCount || index == currentBranch())
        return;
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // After a change of session the branch is built anew from its first location.
    const bool dropped = checkSession();
    Navigator* navigator = m_shell && !dropped ? m_shell->branch(index) : nullptr;
    // A branch visited before comes back with its stack as it was; one without pages is built from
    // its first location.
    if (!navigator || navigator->depth() == 0) {
        go(branchRoot(index));
        return;
    }
    m_shell->showBranch(index);
    m_view->setCurrentWidget(m_shell);
    // Done after the shell is current, so the view changes straight from one to the other.
    dropTop();
    noteLocation();
}

// Pushes onto the navigator that holds `from`, even if its branch is off screen, and otherwise
// onto the current one. A widget inside a dialog falls under the second case, because the search
// stops at windows. The returned pointer does not own the page; null means that nothing was
// pushed.
QWidget* Router::push(std::unique_ptr<QWidget> page, const QWidget* from)
{
    Navigator* navigator = from ? navigatorHolding(from) : nullptr;
    if (!navigator)
        navigator = currentNavigator();
    if (!navigator || !page)
        return nullptr;
    QWidget* raw = page.get();
    navigator->push(std::move(page));
    return raw;
}

QCoro::Task<void> Router::pushAndWait(std::unique_ptr<QWidget> page, const QWidget* from)
{
    Navigator* navigator = from ? navigatorHolding(from) : nullptr;
    if (!navigator)
        navigator = currentNavigator();
    std::shared_ptr<detail::Completion> closed;
    if (navigator && page)
        closed = navigator->push(std::move(page));
    if (!closed) {
        // With nothing pushed no page will ever close, so the caller gets a signal that is already
        // finished instead of waiting forever.
        closed = std::make_shared<detail::Completion>();
        closed->finished = true;
    }
    // Not a coroutine of this object: the wait outlives the router without touching it.
    return detail::awaitCompletion(std::move(closed));
}

std::unique_ptr<QWidget> Router::pushedPage(const QString& name) const
{
    return m_pages.buildPushed(name);
}

// Takes away the page and everything above it: in a stack of four, popping the page at index 1
// leaves one. The bottom page is refused, so a navigator is not emptied this way.
bool Router::pop(const QWidget* page)
{
    Navigator* navigator = navigatorHolding(page);
    if (!navigator)
        return false;
    const int index = navigator->indexOf(page);
    if (index <= 0)
        return false;
    navigator->removeFrom(index);
    return true;
}

// Being last in its own stack is not enough; that stack must also be the one on screen.
bool Router::isOnTop(const QWidget* page) const
{
    Navigator* navigator = navigatorHolding(page);
    if (!navigator || navigator != currentNavigator())
        return false;
    return navigator->indexOf(page) == navigator->depth() - 1;
}

QDialog* Router::openDialog(std::unique_ptr<QDialog> dialog)
{
    if (!dialog)
        return nullptr;
    QDialog* raw = dialog.release();
    // The flags are passed again because setParent() without them would turn the dialog into an
    // embedded child of the view.
    raw->setParent(m_view.data(), raw->windowFlags() | Qt::Dialog);
    raw->setAttribute(Qt::WA_DeleteOnClose, false);
    // This is the one deletion set up here, and it is deferred, so other handlers of `finished`
    // can still read the dialog.
    connect(raw, &QDialog::finished, raw, &QObject::deleteLater);
    // Clears out entries of dialogs already deleted, which would otherwise pile up.
    m_dialogs.removeAll(QPointer<QDialog>());
    m_dialogs.append(raw);
    qv::openDialog(raw);
    return raw;
}

void Router::setPlayerNavigationColor(std::optional<QColor> color)
{
    // Kept as well as passed on, since a shell built later gets its color from here.
    m_playerColor = color;
    if (m_shell)
        m_shell->setPlayerNavigationColor(std::move(color));
}

RouterShell* Router::shell() const
{
    return m_shell.data();
}

// Shows the current location again only if the rules now send it elsewhere or its shell has just
// been dropped. In other cases nothing is rebuilt, and pages pushed on top stay.
void Router::refresh()
{
    // Noted first: dropping the shell forgets where it was.
    const QString current = location();
    const bool dropped = checkSession();
    const QString target = redirected(current);
    const bool shellGone = dropped && Match::of(current).kind == Match::Kind::branch;
    if (target != current || shellGone)
        show(target);
}

// Follows redirects until no rule answers or the answer is the same path. Two rules that send "/a"
// and "/b" to each other stop after eight steps, back at the path they began with.
QString Router::redirected(QString path) const
{
    for (int i = 0; i < maxRedirects; ++i) {
        const std::optional<QString> next = m_pages.redirect(path);
        if (!next || *next == path)
            break;
        path = *next;
    }
    return path;
}

bool Router::checkSession()
{
    const QString key = currentSessionKey();
    if (key == m_sessionKey)
        return false;
    // Stored before the drop: code that runs while dialogs and pages close may call go(), which
    // must not find the session changed a second time.
    m_sessionKey = key;
    dropSession();
    return true;
}

void Router::dropSession()
{
    // Works on a copy, because closing a dialog runs handlers that may open or delete others.
    const auto dialogs = m_dialogs;
    m_dialogs.clear();
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (!dialog)
            continue;
        dialog->done(QDialog::Rejected);
        // A handler of done() may have deleted the dialog, hence the second look.
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    }
    if (!m_shell)
        return;
    RouterShell* shell = m_shell;
    // Cleared first, so that code reacting to the pages' removal no longer finds the old shell as
    // the current one.
    m_shell = nullptr;
    for (int i = 0; i < routes::branchCount; ++i) {
        // Emptying the branches marks their pages as removed, which ends their page guards, and
        // finishes the completions that callers of pushAndWait() wait for.
        if (Navigator* navigator = shell->branch(i))
            navigator->removeFrom(0);
    }
    if (m_view)
        m_view->removeWidget(shell);
    shell->hide();
    shell->deleteLater();
}

void Router::dropTop()
{
    if (!m_top)
        return;
    Navigator* top = m_top;
    // Forgotten before its pages go, for the same reason as the shell in dropSession().
    m_top = nullptr;
    m_topPath.clear();
    top->removeFrom(0);
    if (m_view)
        m_view->removeWidget(top);
    top->hide();
    top->deleteLater();
}

// Builds the shell on first need and again after a session drop. The view becomes its parent and
// owner; null means that no shell could be built.
RouterShell* Router::ensureShell()
{
    if (m_shell)
        return m_shell;
    std::unique_ptr<RouterShell> made = m_pages.buildShell();
    if (!made)
        return nullptr;
    RouterShell* shell = made.release();
    shell->setParent(m_view);
    shell->setPlayerNavigationColor(m_playerColor);
    connect(shell, &RouterShell::branchRequested, this, &Router::goBranch);
    m_view->addWidget(shell);
    m_shell = shell;
    return shell;
}

// For a branch, keeps the bottom pages whose locations already match the chain and replaces the
// rest. With "/", "/study" and a pushed page open, "/statistics" keeps only "/", while "/study"
// keeps two and drops the pushed page, whose empty location matches nothing. Any other path gets a
// fresh navigator beside the shell, which stays in the view with its stacks intact.
void Router::show(const QString& path)
{
    if (!m_view)
        return;
    Match match = Match::of(path);
    RouterShell* shell = match.kind == Match::Kind::branch ? ensureShell() : nullptr;
    // Without a shell a branch has nowhere to stand, so its path ends at the error page.
    if (!shell && match.kind == Match::Kind::branch)
        match.kind = Match::Kind::unmatched;
    if (shell) {
        Navigator* navigator = shell->ensureBranch(match.branch);
        int kept = 0;
        while (kept < navigator->depth() && kept < match.chain.size()
               && navigator->locationAt(kept) == match.chain[kept])
            ++kept;
        navigator->removeFrom(kept);
        for (int i = kept; i < match.chain.size(); ++i)
            navigator->push(m_pages.build(match.chain[i]), match.chain[i]);
        shell->showBranch(match.branch);
        m_view->setCurrentWidget(shell);
        dropTop();
    } else if (!(m_top && m_topPath == path && m_view->currentWidget() == m_top)) {
        dropTop();
        auto* top = new Navigator(m_view);
        m_view->addWidget(top);
        // The error page carries the requested path too, so location() still reports what was
        // asked for.
        top->push(match.kind == Match::Kind::beside ? m_pages.build(path) : m_pages.buildErrorPage(), path);
        m_top = top;
        m_topPath = path;
        m_view->setCurrentWidget(top);
    }
    noteLocation();
}

Navigator* Router::currentNavigator() const
{
    if (!m_view)
        return nullptr;
    if (m_shell && m_view->currentWidget() == m_shell)
        return m_shell->currentNavigator();
    return m_top.data();
}

// Searches the hidden branches as well, so a page can push or pop in its own stack while another
// branch is shown.
Navigator* Router::navigatorHolding(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    if (m_top && m_top->indexOf(widget) >= 0)
        return m_top;
    if (m_shell) {
        for (int i = 0; i < routes::branchCount; ++i) {
            Navigator* navigator = m_shell->branch(i);
            if (navigator && navigator->indexOf(widget) >= 0)
                return navigator;
        }
    }
    return nullptr;
}

void Router::noteLocation()
{
    const QString now = location();
    if (now == m_lastLocation)
        return;
    // Noted before the signal, so a slot that navigates again compares against the new location.
    m_lastLocation = now;
    Q_EMIT locationChanged(now);
}

} // namespace qv
