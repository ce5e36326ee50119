/*
 * Centres a single button on the app background and sends its click to the router.
 */
#include "shared/widgets/route_error_screen.h"

#include "core/routing/router.h"
#include "shared/widgets/app_background.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

RouteErrorScreen::RouteErrorScreen(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Equal stretches above and below keep the button in the middle.
    column->addStretch(1);
    auto* home = new QPushButton(QStringLiteral("返回首页"), content);
    home->setObjectName(QStringLiteral("homeButton"));
    column->addWidget(home, 0, Qt::AlignHCenter);
    column->addStretch(1);
    outer->addWidget(new AppBackground(content, this));
    connect(home, &QPushButton::clicked, this, [this] {
        // The router is looked up at the click, not at construction; when none is found, the click
        // has no effect.
        if (Router* router = Router::of(this))
            router->go(routes::home);
    });
}

} // namespace qv
