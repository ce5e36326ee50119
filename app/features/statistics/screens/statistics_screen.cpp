#include "features/statistics/screens/statistics_screen.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

StatisticsScreen::StatisticsScreen(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("今日统计"));
}

} // namespace qv
