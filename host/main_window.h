#pragma once

#include <QMainWindow>
#include <QSize>

namespace qv {

// The program's one window. The App installs its screen tree as the central widget; the window
// keeps the size and place it opened with.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1200, 800};
    // Below this the pages' columns and the navigation bar no longer fit.
    static constexpr QSize minimumPageSize{800, 600};

    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace qv
