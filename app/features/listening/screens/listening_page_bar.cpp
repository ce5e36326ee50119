/*
 * Supplies parts shared by the listening pages: an icon button, a page bar, a volume row and a
 * colour that fades. The two build() functions create named widgets and return a struct of
 * pointers, with the widgets owned by their Qt parents. The back button is connected here, while
 * the mute button and the slider are left for the caller to connect. The fade keeps the current
 * colour itself and asks the page to repaint at each step.
 */
#include "features/listening/screens/listening_page_bar.h"

#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_text.h"
#include "core/ui/zoomed_length.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVariantAnimation>
#include <QPointer>
#include <QToolButton>

namespace qv {

QToolButton* listeningIconButton(QWidget* parent, AppIcon icon, const QString& tooltip, const QColor& color, int size)
{
    auto* button = new QToolButton(parent);
    button->setIcon(AppIcons::icon(icon, color));
    setZoomedIconSize(button, size);
    setPlainToolTip(button, tooltip);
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
    // The page is the connection's context, so the connection ends with it. The guarded pointer
    // covers the time during which mayLeave runs.
    QObject::connect(result.back, &QToolButton::clicked, page, [target, mayLeave] {
        // An empty mayLeave counts as consent.
        if (mayLeave && !mayLeave())
            return;
        if (Router* router = Router::of(target))
            router->pop(target);
    });
    row->addWidget(result.back);

    auto* titleLabel = new QLabel(title, result.bar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    setTextStyle(titleLabel, TextStyle::title);
    // HexArgb keeps the alpha of the colour, which the default form of name() would drop.
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(foreground.name(QColor::HexArgb)));
    row->addWidget(titleLabel);
    row->addStretch(1);

    result.actions = new QHBoxLayout;
    result.actions->setSpacing(AppTheme::em(page, 0.2));
    row->addLayout(result.actions);
    return result;
}

QString prefixedName(const QString& prefix, const char* name)
{
    if (prefix.isEmpty())
        return QLatin1String(name);
    // Raises the first letter only: "radio" and "muteButton" give "radioMuteButton". `name` must
    // hold at least one character here, since the rest is read from name + 1.
    return prefix + QChar(QLatin1Char(name[0])).toUpper() + QLatin1String(name + 1);
}

ListeningVolumeRow ListeningVolumeRow::build(QWidget* parent, const QString& prefix, const QColor& color)
{
    const auto named = [&prefix](const char* name) { return prefixedName(prefix, name); };
    ListeningVolumeRow result;
    // Has no parent yet, so the caller must add it to a layout; the widgets in it already belong
    // to `parent`.
    result.row = new QHBoxLayout;
    result.row->setSpacing(AppTheme::em(parent, 8.0 / AppTheme::baseFontPixels));
    result.mute = listeningIconButton(parent, AppIcon::volumeUp, QStringLiteral("静音"), color);
    result.mute->setObjectName(named("muteButton"));
    result.slider = new QSlider(Qt::Horizontal, parent);
    result.slider->setObjectName(named("volumeSlider"));
    result.slider->setRange(0, 100);
    result.label = new QLabel(parent);
    result.label->setObjectName(named("volumeLabel"));
    // The reserved width keeps the slider from changing length as the number gains or loses a
    // digit.
    result.label->setMinimumWidth(AppTheme::em(parent, 32.0 / AppTheme::baseFontPixels));
    result.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    result.row->addWidget(result.mute);
    result.row->addWidget(result.slider, 1);
    result.row->addWidget(result.label);
    return result;
}

ListeningColorFade::ListeningColorFade(QWidget* page, const QColor& initial)
    : m_color(initial)
    , m_animation(new QVariantAnimation(page))
{
    m_animation->setDuration(600);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, page, [this, page](const QVariant& value) {
        m_color = value.value<QColor>();
        page->update();
    });
}

// Must run while the animation still exists. A member of the page meets this, because members are
// destroyed before QObject deletes the children.
ListeningColorFade::~ListeningColorFade()
{
    // The animation belongs to the page and outlives this; it must not call back.
    m_animation->stop();
    QObject::disconnect(m_animation, nullptr, nullptr, nullptr);
}

void ListeningColorFade::fadeTo(const QColor& color)
{
    m_animation->stop();
    // Starts from the colour reached so far, not from the last target, so a call halfway through a
    // fade turns to the new colour without a jump and takes the full duration again.
    m_animation->setStartValue(m_color);
    m_animation->setEndValue(color);
    m_animation->start();
}

} // namespace qv
