/*
 * Sets the window's title and its minimum and opening sizes.
 */
#include "main_window.h"

namespace qv {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillavern"));
    setMinimumSize(minimumPageSize);
    resize(defaultSize);
}

} // namespace qv
