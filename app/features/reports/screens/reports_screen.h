#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(QWidget* parent = nullptr);
};

} // namespace qv
