/*
 * Lays out a page as an app bar above a vertically centred line of text, and gives the caller an
 * empty column under that line. The outer column is installed on `page`, which must not have a
 * layout yet.
 */
#include "shared/widgets/placeholder_page.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace qv {

QVBoxLayout* buildPlaceholderPage(QWidget* page, const QString& title)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(page);
    setSurface(bar, Surface::appBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(AppTheme::em(bar, 1.2), AppTheme::em(bar, 0.9), AppTheme::em(bar, 1.2),
                               AppTheme::em(bar, 0.9));
    auto* titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    setTextStyle(titleLabel, TextStyle::title);
    barRow->addWidget(titleLabel);
    barRow->addStretch(1);
    column->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(AppTheme::em(page, 1.7), AppTheme::em(page, 1.7), AppTheme::em(page, 1.7),
                             AppTheme::em(page, 1.7));
    body->setSpacing(AppTheme::em(page, 1.0));
    // Shares the free height with the stretch at the end, so the line and anything added below it
    // stay centred as one group.
    body->addStretch(1);
    auto* line = new QLabel(QStringLiteral("此页面尚未开放。"), page);
    line->setObjectName(QStringLiteral("notAvailable"));
    line->setAlignment(Qt::AlignCenter);
    setTextStyle(line, TextStyle::body);
    body->addWidget(line);
    column->addLayout(body, 1);
    // Whatever the page adds goes between the line and the bottom stretch.
    auto* extra = new QVBoxLayout;
    extra->setSpacing(AppTheme::em(page, 1.0));
    body->addLayout(extra);
    body->addStretch(1);
    // The column already belongs to the body's layout: the caller adds to it but must not delete
    // it.
    return extra;
}

} // namespace qv
