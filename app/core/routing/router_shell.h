#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace qv {

class Navigator;

// What the router needs of the navigation shell: one navigator per branch and a way to show one.
// The app's shell (with its navigation bar) registers itself with the page registry.
class RouterShell : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual int currentBranch() const = 0;
    // The branch's navigator, or nullptr while the branch has not been shown.
    virtual Navigator* branch(int index) const = 0;
    virtual Navigator* currentNavigator() const = 0;
    // The branch's navigator, made when missing.
    virtual Navigator* ensureBranch(int index) = 0;
    virtual void showBranch(int index) = 0;
    // The listening player's colour; it counts only while the listening branch is shown.
    virtual void setPlayerNavigationColor(std::optional<QColor> color) = 0;

Q_SIGNALS:
    // A destination of another branch was tapped.
    void branchRequested(int index);
};

} // namespace qv
