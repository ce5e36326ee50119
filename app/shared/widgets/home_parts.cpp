/*
 * Builds small widgets for the home and statistics pages from the theme's text styles, icons and
 * button styles. Each function hands its widget to the given parent, which owns it; only
 * addRecommendation() also places what it makes in the caller's column. Object names come from the
 * caller, whole or as a prefix, so two pages can use the same pieces under different names.
 */
#include "shared/widgets/home_parts.h"

#include "core/ui/plain_text.h"
#include "core/ui/zoomed_length.h"
#include "features/home/models/home_data.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::homeParts {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain QFrame line is drawn in the foreground colour, hence `color` and not a background.
    line->setStyleSheet(QStringLiteral("color:#BFC8CA;"));
    return line;
}

QLabel* centred(QWidget* parent, const QString& text, TextStyle style, const QString& name)
{
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextStyle(label, style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton* barButton(QWidget* parent, AppIcon icon, const QString& tip, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(AppIcons::icon(icon, QColor::fromRgb(AppColors::onSurfaceVariant)));
    setZoomedIconSize(button, 24);
    setPlainToolTip(button, tip);
    // The button has no text, so assistive tools get the tooltip as its name.
    button->setAccessibleName(tip);
    setButtonStyle(button, ButtonStyle::text);
    return button;
}

void addRecommendation(QVBoxLayout* column, QWidget* parent, const HomeData& data, const QString& prefix)
{
    if (const std::optional<QString> recommended = data.recommendedText())
        column->addWidget(centred(parent, *recommended, TextStyle::body, prefix + QStringLiteral("Recommended")));
    if (const std::optional<double> progress = data.progress()) {
        auto* bar = new QProgressBar(parent);
        bar->setObjectName(prefix + QStringLiteral("Progress"));
        bar->setRange(0, 1000);
        // The bar counts in thousandths, rounded to the nearest: 0.4567 gives 457.2 and so 457.
        // QProgressBar ignores values outside its range, so the progress has to lie between 0 and
        // 1.
        bar->setValue(int(*progress * 1000 + 0.5));
        bar->setTextVisible(false);
        bar->setMaximumHeight(AppTheme::em(parent, 0.5));
        column->addWidget(bar);
        column->addWidget(centred(parent, QStringLiteral("进度以每日推荐数量为目标"), TextStyle::caption));
    }
}

QWidget* failureView(QWidget* parent, const QString& prefix, std::function<void()> reload, bool withIcon)
{
    auto* box = new QWidget(parent);
    box->setObjectName(prefix + QStringLiteral("Failure"));
    auto* column = new QVBoxLayout(box);
    if (withIcon) {
        auto* icon = new QLabel(box);
        setZoomedIcon(icon, AppIcon::wifiOff, QColor::fromRgb(AppColors::onSurfaceVariant), 42);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
    }
    column->addWidget(centred(box, QStringLiteral("无法获取学习数据，请稍后重试。"), TextStyle::body,
                              prefix + QStringLiteral("FailureText")));
    auto* button = new QPushButton(QStringLiteral("重新加载"), box);
    button->setObjectName(prefix + QStringLiteral("Reload"));
    setButtonStyle(button, ButtonStyle::outlined);
    column->addWidget(button, 0, Qt::AlignHCenter);
    // With the box as context the connection, and whatever `reload` captured, goes away when the
    // box is deleted.
    QObject::connect(button, &QPushButton::clicked, box, std::move(reload));
    return box;
}

} // namespace qv::homeParts
