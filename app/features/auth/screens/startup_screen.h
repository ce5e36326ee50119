#pragma once

#include <QWidget>

namespace qv {

// The page shown while the session is being decided: the logo and a progress indicator, no controls.
class StartupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupScreen(QWidget* parent = nullptr);
};

} // namespace qv
