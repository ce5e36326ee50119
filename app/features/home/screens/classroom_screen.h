#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class ClassroomScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassroomScreen(QWidget* parent = nullptr);
};

} // namespace qv
