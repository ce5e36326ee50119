#pragma once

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
class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int branchCount = 6;
    // The branch whose bar follows the listening player's colour.
    static constexpr int listeningBranch = 4;

    explicit AppShell(QWidget* parent = nullptr);

    int currentBranch() const;
    // The branch's navigator, or nullptr while the branch has not been shown.
    Navigator* branch(int index) const;
    Navigator* currentNavigator() const;
    // The branch's navigator, made when missing.
    Navigator* ensureBranch(int index);
    void showBranch(int index);

    NavigationBar* navigationBar() const;
    // The listening player's colour for the bar; it counts only while the listening branch is shown.
    void setPlayerNavigationColor(std::optional<QColor> color);

Q_SIGNALS:
    // A destination of another branch was tapped.
    void branchRequested(int index);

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
