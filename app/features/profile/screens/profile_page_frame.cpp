#include "features/profile/screens/profile_page_frame.h"

#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/app_background.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

ProfilePageFrame buildProfilePage(QWidget* page, const QString& title)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    ProfilePageFrame frame;
    frame.content = new QWidget;
    outer->addWidget(new AppBackground(frame.content, page));
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);

    auto* bar = new QWidget(frame.content);
    setSurface(bar, Surface::appBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(AppTheme::em(bar, 0.6), AppTheme::em(bar, 0.5), AppTheme::em(bar, 0.6),
                               AppTheme::em(bar, 0.5));
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(AppIcons::icon(AppIcon::arrowBack, QColor(AppColors::onSurface)));
    back->setToolTip(QStringLiteral("返回"));
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Router* router = Router::of(page))
            router->pop(page);
    });
    barRow->addWidget(back);
    auto* titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    setTextStyle(titleLabel, TextStyle::title);
    barRow->addWidget(titleLabel, 1);
    frame.refresh = new QToolButton(bar);
    frame.refresh->setObjectName(QStringLiteral("refreshButton"));
    frame.refresh->setIcon(AppIcons::icon(AppIcon::refresh, QColor(AppColors::onSurfaceVariant)));
    frame.refresh->setToolTip(QStringLiteral("刷新"));
    barRow->addWidget(frame.refresh);
    frame.column->addWidget(bar);
    return frame;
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
