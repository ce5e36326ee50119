#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class StatisticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsScreen(QWidget* parent = nullptr);
};

} // namespace qv
