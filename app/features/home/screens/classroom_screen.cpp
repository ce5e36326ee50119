#include "features/home/screens/classroom_screen.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

ClassroomScreen::ClassroomScreen(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("课堂"));
}

} // namespace qv
