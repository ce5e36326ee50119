#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QString>

#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace qv {

// The app bar of a page pushed on the listening branch: a back arrow that closes the page, the
// title, then whatever the page adds to `actions`.
struct ListeningPageBar {
    QWidget* bar = nullptr;
    QToolButton* back = nullptr;
    QHBoxLayout* actions = nullptr;

    // `foreground` tints the arrow and the title; the bar itself is transparent. `mayLeave`, when
    // given, is asked first: the page stays when it answers false (it may close a panel instead).
    static ListeningPageBar build(QWidget* page, const QString& title, const QColor& foreground,
                                  std::function<bool()> mayLeave = {});
};

// An icon button with a tooltip (also its accessible name), in `color`.
QToolButton* listeningIconButton(QWidget* parent, AppIcon icon, const QString& tooltip, const QColor& color,
                                 int size = 24);

} // namespace qv
