/*
 * A thin page wrapper that fills itself edge to edge with one LibraryScreen, its child, which does
 * all the work.
 */
#include "features/library/screens/library_landing.h"

#include "features/library/screens/library_screen.h"

#include <QVBoxLayout>

namespace qv {

LibraryLanding::LibraryLanding(QWidget* parent)
    : QWidget(parent)
    , m_screen(new LibraryScreen(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_screen);
}

} // namespace qv
