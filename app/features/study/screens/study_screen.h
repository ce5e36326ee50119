#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class StudyScreen : public QWidget {
    Q_OBJECT
public:
    explicit StudyScreen(QWidget* parent = nullptr);
};

} // namespace qv
