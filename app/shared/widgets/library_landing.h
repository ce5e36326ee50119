#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class LibraryLanding : public QWidget {
    Q_OBJECT
public:
    explicit LibraryLanding(QWidget* parent = nullptr);
};

} // namespace qv
