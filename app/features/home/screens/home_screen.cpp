#include "features/home/screens/home_screen.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

HomeScreen::HomeScreen(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("学习"));
}

} // namespace qv
