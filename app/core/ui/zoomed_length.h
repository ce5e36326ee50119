#pragma once

#include "core/theme/app_icons.h"

#include <QSize>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace qv {

// Lengths that grow with the page zoom although no style sheet sizes them: icons, covers, logos
// and pictures. `pixels` is the length at 100 %; the result is rounded to the nearest pixel.
int zoomedAt(int pixels, int percent);
// At the current zoom.
int zoomed(int pixels);
QSize zoomed(QSize size);

// Calls `apply` now and again after every change of the page zoom, for as long as `widget` lives.
// `apply` sets the widget's zoomed lengths (icon sizes, fixed sizes, pixmaps drawn at `zoomed`).
// Lengths that follow the text may be read from the widget's font too: the window's zoom frame
// restyles the pages before any page hears of the change.
void followZoom(QWidget* widget, std::function<void()> apply);

// `label` shows `icon` `pixels` wide at 100 %, drawn anew at the zoomed size and the screen's pixel
// ratio at every change; with `fixSize` the label is kept that square.
void setZoomedIcon(QLabel* label, AppIcon icon, const QColor& color, int pixels, bool fixSize = false);
// The button's icon `pixels` wide at 100 %, following the zoom.
void setZoomedIconSize(QAbstractButton* button, int pixels);

} // namespace qv
