#pragma once

class QApplication;

namespace qv {

// A turn of the mouse wheel over a slider (not a scroll bar) moves the slider only while it has
// the keyboard focus; otherwise the wheel goes on to the page under it, which scrolls.
void installSliderWheelGuard(QApplication& app);

} // namespace qv
