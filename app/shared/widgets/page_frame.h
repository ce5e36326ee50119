#pragma once

#include "core/theme/app_icons.h"

#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace qv {

// How the app bar of a page on the background looks.
enum class PageBarLook {
    // Open on the background, with large icon buttons: the home page, the classroom, today's data.
    open,
    // On the bar surface: the dictionary and the list pages.
    surface,
    // On the bar surface, tighter, with small tool buttons: the pages the profile pushes.
    compact,
};

// The app bar of a page: a back arrow when it has a name, the title (named "pageTitle"), then the
// buttons the page adds at the end. A page with another lead (the logo) inserts it at the front of
// `row`.
struct PageBar {
    PageBarLook look = PageBarLook::open;
    QWidget* bar = nullptr;
    QHBoxLayout* row = nullptr;
    QLabel* title = nullptr;
    QAbstractButton* back = nullptr;

    // An icon button at the end of the bar, in the bar's look, with `tip` as its tooltip.
    QAbstractButton* addButton(AppIcon icon, const QString& tip, const QString& name) const;
};
PageBar pageBar(QWidget* parent, PageBarLook look, const QString& title, const QString& backName = {},
                const QString& backTip = QStringLiteral("返回"));

// Leaves `page`, a page pushed onto a branch: pops it when its navigator can, else goes to "/".
void leavePage(QWidget* page);

// Escape and Alt+Left (the platform's Back key) click `back` while it is visible and enabled in the
// active window: the keys do exactly what the back arrow does.
void addBackKeys(QAbstractButton* back);

// Wires the back arrow of `bar` to `leave` (leavePage(page) when empty) and adds the back keys.
void connectBack(const PageBar& bar, QWidget* page, std::function<void()> leave = {});

// The frame of a page on the app background: the widget that fills the background, its column
// (no margins; the layout's default spacing, or `spacing` when given) and the app bar at its top.
struct PageFrame {
    QWidget* page = nullptr;
    QVBoxLayout* column = nullptr;
    PageBar bar;
};
PageFrame pageFrame(QWidget* screen, PageBarLook look, const QString& title, const QString& backName = {},
                    const QString& backTip = QStringLiteral("返回"), std::optional<int> spacing = {});

} // namespace qv
