/*
 * Keeps one navigator per branch in a stack above the bar. A tap leaves the shell as
 * branchRequested, and the shown branch changes only through showBranch(), which moves the stack,
 * the bar's selection and its colour together. Stack position, bar position and array index are
 * the same number for a branch.
 */
#include "shared/widgets/app_shell.h"

#include "core/routing/navigator.h"
#include "shared/widgets/navigation_bar.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// The order is the branch order: position i here is the index that the bar emits and the stack
// shows.
QList<NavigationBar::Destination> destinations()
{
    return {
        {QStringLiteral("学习"), AppIcon::school, AppIcon::schoolFilled},
        {QStringLiteral("词典"), AppIcon::search, AppIcon::search},
        {QStringLiteral("资料库"), AppIcon::bookmarks, AppIcon::bookmarksFilled},
        {QStringLiteral("问答"), AppIcon::chatBubble, AppIcon::chatBubbleFilled},
        {QStringLiteral("听力"), AppIcon::headphones, AppIcon::headphones},
        {QStringLiteral("我的"), AppIcon::person, AppIcon::personFilled},
    };
}

} // namespace

AppShell::AppShell(QWidget* parent)
    : RouterShell(parent)
    , m_stack(new QStackedWidget(this))
    , m_bar(new NavigationBar(destinations(), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_stack, 1);
    column->addWidget(m_bar);
    // Empty slots keep the branch indices of the stack until a branch is built.
    for (int i = 0; i < branchCount; ++i) {
        m_slots[size_t(i)] = new QWidget(m_stack);
        m_stack->addWidget(m_slots[size_t(i)]);
    }
    connect(m_bar, &NavigationBar::destinationSelected, this, [this](int index) {
        if (index != m_current)
            Q_EMIT branchRequested(index);
    });
}

int AppShell::currentBranch() const
{
    return m_current;
}

Navigator* AppShell::branch(int index) const
{
    if (index < 0 || index >= branchCount)
        return nullptr;
    return m_branches[size_t(index)];
}

Navigator* AppShell::currentNavigator() const
{
    return branch(m_current);
}

Navigator* AppShell::ensureBranch(int index)
{
    if (Navigator* existing = branch(index))
        return existing;
    auto* navigator = new Navigator(m_stack);
    // The navigator goes in before the slot leaves, so the other branches keep their index: for
    // branch 2 the slot moves to 3 and branch 3 to 4, then the removal brings branch 3 back to 3.
    m_stack->insertWidget(index, navigator);
    m_stack->removeWidget(m_slots[size_t(index)]);
    delete m_slots[size_t(index)];
    m_slots[size_t(index)] = nullptr;
    m_branches[size_t(index)] = navigator;
    // Removing the visible slot makes the stack turn to another page, so the navigator has to be
    // made current.
    if (index == m_current)
        m_stack->setCurrentWidget(navigator);
    return navigator;
}

void AppShell::showBranch(int index)
{
    Navigator* navigator = ensureBranch(index);
    // Set before updateBarColor(), which compares it with the listening branch.
    m_current = index;
    m_stack->setCurrentWidget(navigator);
    m_bar->setSelectedIndex(index);
    updateBarColor();
}

NavigationBar* AppShell::navigationBar() const
{
    return m_bar;
}

void AppShell::setPlayerNavigationColor(std::optional<QColor> color)
{
    m_playerColor = std::move(color);
    updateBarColor();
}

void AppShell::updateBarColor()
{
    m_bar->setPlayerColor(m_current == listeningBranch ? m_playerColor : std::nullopt);
}

} // namespace qv
