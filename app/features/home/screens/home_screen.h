#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
};

} // namespace qv
