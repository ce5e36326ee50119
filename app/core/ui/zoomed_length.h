#pragma once

#include <QSize>

#include <functional>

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
void followZoom(QWidget* widget, std::function<void()> apply);

} // namespace qv
