/*
 * Builds the common top of a page: a background with a column, and in it a bar with an optional
 * back arrow, a title and buttons at the right. pageFrame() makes the page and calls pageBar();
 * connectBack() then gives the arrow its action and its keys, and has to be called separately. By
 * default going back pops the page from its router.
 */
#include "shared/widgets/page_frame.h"

#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_text.h"
#include "shared/widgets/home_parts.h"
#include "shared/widgets/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Only the compact look uses `color`; the open look takes its colour from homeParts and the
// surface look is always in the primary colour.
QAbstractButton* barButton(QWidget* bar, PageBarLook look, AppIcon icon, const QString& tip, const QString& name,
                           QRgb color)
{
    switch (look) {
    case PageBarLook::open:
        return homeParts::barButton(bar, icon, tip, name);
    case PageBarLook::surface: {
        auto* button = new QPushButton(bar);
        button->setObjectName(name);
        button->setIcon(AppIcons::icon(icon, QColor(AppColors::primary)));
        setPlainToolTip(button, tip);
        button->setAccessibleName(tip);
        setButtonStyle(button, ButtonStyle::text);
        return button;
    }
    // Leaves the switch for the tool button built after it.
    case PageBarLook::compact:
        break;
    }
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(AppIcons::icon(icon, QColor(color)));
    setPlainToolTip(button, tip);
    return button;
}

} // namespace

QAbstractButton* PageBar::addButton(AppIcon icon, const QString& tip, const QString& name) const
{
    QAbstractButton* button = barButton(bar, look, icon, tip, name, AppColors::onSurfaceVariant);
    // Appended after the stretch that pageBar() adds, so buttons gather at the right edge in the
    // order of the calls.
    row->addWidget(button);
    return button;
}

PageBar pageBar(QWidget* parent, PageBarLook look, const QString& title, const QString& backName,
                const QString& backTip)
{
    PageBar result;
    result.look = look;
    result.bar = new QWidget(parent);
    QWidget* bar = result.bar;
    if (look != PageBarLook::open)
        setSurface(bar, Surface::appBar);
    result.row = new QHBoxLayout(bar);
    const auto em = [bar](double n) { return AppTheme::em(bar, n); };
    if (look == PageBarLook::compact)
        result.row->setContentsMargins(em(0.6), em(0.5), em(0.6), em(0.5));
    else
        result.row->setContentsMargins(em(backName.isEmpty() ? 1.2 : 0.8), em(0.6), em(1.2), em(0.6));
    // An empty name means a bar without a back arrow.
    if (!backName.isEmpty()) {
        result.back = barButton(bar, look, AppIcon::arrowBack, backTip, backName, AppColors::onSurface);
        result.row->addWidget(result.back);
    }
    result.title = new QLabel(title, bar);
    result.title->setObjectName(QStringLiteral("pageTitle"));
    setTextStyle(result.title, TextStyle::title);
    result.row->addWidget(result.title);
    result.row->addStretch(1);
    return result;
}

// Pops the page, or goes to the root route when pop() returns false. Without a page or a router
// around it nothing happens.
void leavePage(QWidget* page)
{
    Router* router = page ? Router::of(page) : nullptr;
    if (router && !router->pop(page))
        router->go(QStringLiteral("/"));
}

void addBackKeys(QAbstractButton* back)
{
    // The keys belong to the arrow itself: Qt matches a shortcut only while its widget is visible
    // and enabled, so a hidden arrow (a page under another one, a bar put away) neither takes the
    // keys nor makes the shown arrow's keys ambiguous.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Back)}) {
        auto* shortcut = new QShortcut(keys, back);
        shortcut->setContext(Qt::WindowShortcut);
        // The keys go through click(), so they run whatever the arrow's clicked signal is
        // connected to.
        QObject::connect(shortcut, &QShortcut::activated, back, &QAbstractButton::click);
    }
}

// Does nothing for a bar without an arrow. An empty `leave` stands for leavePage().
void connectBack(const PageBar& bar, QWidget* page, std::function<void()> leave)
{
    if (!bar.back)
        return;
    if (!leave)
        leave = [page] { leavePage(page); };
    // The page is the context, so the connection ends with it and the default action never runs on
    // a deleted page.
    QObject::connect(bar.back, &QAbstractButton::clicked, page, std::move(leave));
    addBackKeys(bar.back);
}

PageFrame pageFrame(QWidget* screen, PageBarLook look, const QString& title, const QString& backName,
                    const QString& backTip, std::optional<int> spacing)
{
    PageFrame frame;
    // Also fills frame.page, which the bar needs as its parent, so this comes first.
    frame.column = pageParts::backgroundPage(screen, &frame.page, spacing);
    frame.bar = pageBar(frame.page, look, title, backName, backTip);
    // The bar is added here, so what the caller puts at the end of frame.column lies below it.
    frame.column->addWidget(frame.bar.bar);
    return frame;
}

} // namespace qv
