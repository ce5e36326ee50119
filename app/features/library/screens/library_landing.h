#pragma once

#include <QWidget>

namespace qv {

class LibraryScreen;

// "/library": the library branch's page, showing what the learner saved.
class LibraryLanding : public QWidget {
    Q_OBJECT
public:
    explicit LibraryLanding(QWidget* parent = nullptr);

    LibraryScreen* screen() const { return m_screen; }

private:
    LibraryScreen* m_screen;
};

} // namespace qv
