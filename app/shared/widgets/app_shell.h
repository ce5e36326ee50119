#pragma once

#include "core/routes.h"
#include "core/routing/router_shell.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <optional>

class QStackedWidget;

namespace qv {

class Navigator;
class NavigationBar;

// The navigation shell: the current branch's page stack above the bottom navigation bar. Each
// branch has a navigator of its own, made when the branch is first shown.
class AppShell : public RouterShell {
    Q_OBJECT
public:
    static constexpr int branchCount = routes::branchCount;
    // The branch whose bar follows the listening player's colour.
    static constexpr int listeningBranch = routes::listeningBranch;

    explicit AppShell(QWidget* parent = nullptr);

    int currentBranch() const override;
    Navigator* branch(int index) const override;
    Navigator* currentNavigator() const override;
    Navigator* ensureBranch(int index) override;
    void showBranch(int index) override;

    NavigationBar* navigationBar() const;
    // The listening player's colour for the bar; it counts only while the listening branch is shown.
    void setPlayerNavigationColor(std::optional<QColor> color) override;

private:
    void updateBarColor();

    QStackedWidget* m_stack;
    std::array<QWidget*, branchCount> m_slots{};
    std::array<Navigator*, branchCount> m_branches{};
    NavigationBar* m_bar;
    int m_current = 0;
    std::optional<QColor> m_playerColor;
};

} // namespace qv
