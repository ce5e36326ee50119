#include "features/auth/screens/startup_screen.h"

#include "core/ui/circular_progress_indicator.h"
#include "shared/widgets/app_background.h"
#include "shared/widgets/app_logo.h"

#include <QVBoxLayout>

namespace qv {

StartupScreen::StartupScreen(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addStretch(1);
    column->addWidget(new AppLogo(220, content), 0, Qt::AlignHCenter);
    column->addSpacing(28);
    column->addWidget(new CircularProgressIndicator(content), 0, Qt::AlignHCenter);
    column->addStretch(1);
    outer->addWidget(new AppBackground(content, this));
}

} // namespace qv
