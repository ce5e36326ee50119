#include "features/reports/screens/reports_screen.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

ReportsScreen::ReportsScreen(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("问答"));
}

} // namespace qv
