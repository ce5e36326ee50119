#include "features/study/screens/study_screen.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

StudyScreen::StudyScreen(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("学习"));
}

} // namespace qv
