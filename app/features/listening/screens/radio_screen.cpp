#include "features/listening/screens/radio_screen.h"

#include "core/theme/app_theme.h"
#include "features/listening/screens/listening_page_bar.h"
#include "shared/widgets/app_background.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

RadioScreen::RadioScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("radioScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    auto* background = new AppBackground(page, this);
    outer->addWidget(background);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ListeningPageBar bar = ListeningPageBar::build(this, QStringLiteral("广播"), QColor(AppColors::onSurface));
    column->addWidget(bar.bar);
    column->addStretch(1);
    auto* line = new QLabel(QStringLiteral("此页面尚未开放。"), page);
    line->setObjectName(QStringLiteral("notAvailable"));
    line->setAlignment(Qt::AlignCenter);
    setTextStyle(line, TextStyle::body);
    column->addWidget(line);
    column->addStretch(1);
}

} // namespace qv
