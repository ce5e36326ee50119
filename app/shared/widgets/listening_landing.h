#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class ListeningLanding : public QWidget {
    Q_OBJECT
public:
    explicit ListeningLanding(QWidget* parent = nullptr);
};

} // namespace qv
