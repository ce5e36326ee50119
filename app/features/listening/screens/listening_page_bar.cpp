#include "features/listening/screens/listening_page_bar.h"

#include "core/routing/router.h"
#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace qv {

QToolButton* listeningIconButton(QWidget* parent, AppIcon icon, const QString& tooltip, const QColor& color, int size)
{
    auto* button = new QToolButton(parent);
    button->setIcon(AppIcons::icon(icon, color));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

ListeningPageBar ListeningPageBar::build(QWidget* page, const QString& title, const QColor& foreground,
                                         std::function<bool()> mayLeave)
{
    ListeningPageBar result;
    result.bar = new QWidget(page);
    result.bar->setObjectName(QStringLiteral("pageBar"));
    auto* row = new QHBoxLayout(result.bar);
    row->setContentsMargins(AppTheme::em(page, 0.6), AppTheme::em(page, 0.5), AppTheme::em(page, 0.9),
                            AppTheme::em(page, 0.5));
    row->setSpacing(AppTheme::em(page, 0.3));

    result.back = listeningIconButton(result.bar, AppIcon::arrowBack, QStringLiteral("返回"), foreground);
    result.back->setObjectName(QStringLiteral("backButton"));
    const QPointer<QWidget> target(page);
    QObject::connect(result.back, &QToolButton::clicked, page, [target, mayLeave] {
        if (mayLeave && !mayLeave())
            return;
        if (Router* router = Router::of(target))
            router->pop(target);
    });
    row->addWidget(result.back);

    auto* titleLabel = new QLabel(title, result.bar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    setTextStyle(titleLabel, TextStyle::title);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(foreground.name(QColor::HexArgb)));
    row->addWidget(titleLabel);
    row->addStretch(1);

    result.actions = new QHBoxLayout;
    result.actions->setSpacing(AppTheme::em(page, 0.2));
    row->addLayout(result.actions);
    return result;
}

} // namespace qv
