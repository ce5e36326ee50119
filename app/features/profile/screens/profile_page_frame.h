#pragma once

#include <QString>

class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qv {

// The frame of the pages the profile pushes: the shared page frame in its compact look, with the
// back arrow (which pops the page), the title and a refresh button, and the column below the bar.
struct ProfilePageFrame {
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    QToolButton* refresh = nullptr;
};
ProfilePageFrame buildProfilePage(QWidget* page, const QString& title);

// `widget` centred in a box of its own (a progress indicator, a retry button, an empty text).
QWidget* centredBox(QWidget* widget);
// The text button of a failed load.
QPushButton* retryButton(const QString& text);

} // namespace qv
