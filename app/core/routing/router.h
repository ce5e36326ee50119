#pragma once

#include "core/providers/providers.h"
#include "core/routes.h"
#include "core/routing/page_registry.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QStackedWidget;
class QWidget;

namespace qv {

class Navigator;
class RouterShell;

// The app's one router. It shows one location at a time: a page beside the shell ("/login",
// "/startup", "/connection-error", or the error page of a location that no route matches) or a
// branch of the navigation shell. Every change of the session state runs the redirect again; every
// change of the signed-in session also drops all pages of the shell and closes the dialogs opened
// here, so nothing of one user is ever shown to the next.
//
// The router knows no page: every location's page, the shell and the redirect rules come from the
// PageRegistry it is made with. Pages find their router with `Router::of(this)` once they are
// shown (or read `appRouterProvider`).
class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(ProviderContainer& container, PageRegistry pages = {}, QObject* parent = nullptr);
    ~Router() override;

    // The widget that shows the pages; the root puts it into the window.
    QWidget* view() const;
    ProviderContainer& container() const;

    // The router that shows `widget` (a page, anything inside one, or a dialog opened here), or nullptr.
    static Router* of(const QWidget* widget);

    // The location shown: for the shell, the current branch's latest location.
    QString location() const;
    // Shows `location` (after the redirect). A branch location rebuilds that branch's stack from the
    // route: the pages of the route that are already there stay, pushed pages above them go.
    void go(const QString& location);

    // The shell's current branch (0 to 5), or -1 while a page beside the shell is shown.
    int currentBranch() const;
    // As a tap on the navigation bar: another branch is shown at the location it last showed.
    void goBranch(int index);

    // Pushes a plain page onto the navigator that holds `from` (a page or a widget inside one), or
    // else onto the navigator shown now; the navigation bar stays below it. Returns the page.
    QWidget* push(std::unique_ptr<QWidget> page, const QWidget* from = nullptr);
    // The same; completes when the page has left its navigator (popped, or dropped with the session).
    QCoro::Task<void> pushAndWait(std::unique_ptr<QWidget> page, const QWidget* from = nullptr);
    // A new page of the pushed pages registered under `name` (see `pushedPages`), or nullptr.
    std::unique_ptr<QWidget> pushedPage(const QString& name) const;
    // Closes the pushed page that is or holds `page`, and whatever was pushed above it. False (and
    // nothing happens) for the first page of a navigator and for widgets of no navigator.
    bool pop(const QWidget* page);
    // True while `page` (or the page holding it) is the top of the navigator shown now.
    bool isOnTop(const QWidget* page) const;
    // Opens `dialog` over the window (window-modal, with open()); it is deleted after it finishes
    // and rejected when the session changes. Await its `finished` signal for the result.
    QDialog* openDialog(std::unique_ptr<QDialog> dialog);

    // The listening player's colour for the navigation bar (counts only on the listening branch).
    void setPlayerNavigationColor(std::optional<QColor> color);

    // The navigation shell while one is built (it is rebuilt after a change of session).
    RouterShell* shell() const;

    // Runs the redirect again and drops the pages of an ended session; the registered session
    // follower calls it at every change of the session state.
    void refresh();

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    struct Match;

    void show(const QString& path);
    QString redirected(QString path) const;
    bool checkSession();
    void dropSession();
    void dropTop();
    RouterShell* ensureShell();
    Navigator* currentNavigator() const;
    Navigator* navigatorHolding(const QWidget* widget) const;
    void noteLocation();

    ProviderContainer& m_container;
    PageRegistry m_pages;
    QPointer<QStackedWidget> m_view;
    QPointer<RouterShell> m_shell;
    QPointer<Navigator> m_top;
    QString m_topPath;
    QString m_sessionKey;
    QString m_lastLocation;
    QList<QPointer<QDialog>> m_dialogs;
    std::optional<QColor> m_playerColor;
};

// The pages of the app's router: empty here; the root overrides it with every feature's pages
// (before the first read of `appRouterProvider`).
extern const Provider<PageRegistry> pageRegistryProvider;
// The app's router, made on first read and kept for the container's life.
extern const Provider<std::shared_ptr<Router>> appRouterProvider;

} // namespace qv
