/*
 * Builds the widgets that the profile's pushed pages share: a framed page with its bar, a box that
 * centres one widget, and a retry button. The back button is connected here, while the refresh and
 * retry clicks are left to the caller.
 */
#include "features/profile/screens/profile_page_frame.h"

#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/page_frame.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

ProfilePageFrame buildProfilePage(QWidget* page, const QString& title)
{
    const PageFrame frame =
        pageFrame(page, PageBarLook::compact, title, QStringLiteral("backButton"), QStringLiteral("返回"), 0);
    // The router is looked up at the click, and a page outside a router ignores it. With `page` as
    // context the connection ends when the page is destroyed.
    QObject::connect(frame.bar.back, &QAbstractButton::clicked, page, [page] {
        if (Router* router = Router::of(page))
            router->pop(page);
    });
    QAbstractButton* refresh = frame.bar.addButton(AppIcon::refresh, QStringLiteral("刷新"), QStringLiteral("refreshButton"));
    return {frame.page, frame.column, qobject_cast<QToolButton*>(refresh)};
}

QWidget* centredBox(QWidget* widget)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(widget, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

QPushButton* retryButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("loadFailedButton"));
    setButtonStyle(button, ButtonStyle::text);
    button->setAutoDefault(false);
    return button;
}

} // namespace qv
