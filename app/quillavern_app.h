#pragma once

class QMainWindow;

namespace qv {

// Builds the app's screen tree under one provider container and makes it the window's content
// (the window keeps its frame).
void installRoot(QMainWindow* window);

} // namespace qv
