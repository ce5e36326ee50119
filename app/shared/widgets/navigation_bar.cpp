/*
 * Paints the bottom bar and its destination buttons by hand. The bar holds the selection, the
 * player colour and the fade; the buttons keep only their index and ask the bar for label, icons
 * and colours at each paint, so a change of state here must also repaint them. A click only emits
 * destinationSelected, and the selection moves when setSelectedIndex() is called.
 */
#include "shared/widgets/navigation_bar.h"

#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {

// Sizes of the bar at the body font size of 14 px, as multiples of the font.
constexpr double barHeight = 68.0 / 14.0;
constexpr double iconEms = 24.0 / 14.0;
constexpr double indicatorWidth = 64.0 / 14.0;
constexpr double indicatorHeight = 32.0 / 14.0;
constexpr double labelSize = 12.0 / 14.0;

// Blends `overlay` onto `base` channel by channel and returns an opaque colour: base 100 under
// overlay 255 at 0.18 gives 127.9, so 128.
QColor over(const QColor& base, const QColor& overlay, double alpha)
{
    const auto mix = [&](int b, int o) { return int(std::lround(b + (o - b) * alpha)); };
    return QColor(mix(base.red(), overlay.red()), mix(base.green(), overlay.green()), mix(base.blue(), overlay.blue()));
}

// One destination, drawn as a pill with the icon inside and the label below. It reads the bar in
// its constructor, so the bar's destinations must be set before the buttons are made.
class DestinationButton : public QAbstractButton {
public:
    DestinationButton(NavigationBar* bar, int index)
        : QAbstractButton(bar)
        , m_bar(bar)
        , m_index(index)
    {
        setText(bar->destination(index).label);
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // Focus comes by the Tab key and not by a click, so a tap leaves no focus ring behind.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool selected = m_bar->selectedIndex() == m_index;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int icon = AppTheme::em(this, iconEms);
        const int indicatorW = AppTheme::em(this, indicatorWidth);
        const int indicatorH = AppTheme::em(this, indicatorHeight);
        const int gap = AppTheme::em(this, 4.0 / 14.0);
        QFont labelFont = font();
        // Font pixel sizes must be above zero, which the lower bound of 1 ensures.
        labelFont.setPixelSize(std::max(1, AppTheme::em(this, labelSize)));
        labelFont.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        const QFontMetrics metrics(labelFont);
        const int contentHeight = indicatorH + gap + metrics.height();
        // Pill, gap and label are centred as one block: with a 14 px font in a 68 px bar, a label
        // line of 16 px gives 32 + 4 + 16 = 52 and a top of 8.
        const int top = (height() - contentHeight) / 2;

        const QRectF indicator((width() - indicatorW) / 2.0, top, indicatorW, indicatorH);
        if (selected) {
            QPainterPath pill;
            pill.addRoundedRect(indicator, indicatorH / 2.0, indicatorH / 2.0);
            painter.fillPath(pill, m_bar->indicatorColor());
        } else if (underMouse()) {
            QPainterPath pill;
            pill.addRoundedRect(indicator, indicatorH / 2.0, indicatorH / 2.0);
            QColor hover = m_bar->iconColor(false);
            hover.setAlphaF(0.08f);
            painter.fillPath(pill, hover);
        }
        const NavigationBar::Destination& d = m_bar->destination(m_index);
        // Rendered for the screen's pixel ratio to stay sharp, while `icon` and the position below
        // are in logical pixels.
        const QPixmap pixmap = AppIcons::pixmap(selected ? d.selectedIcon : d.icon, m_bar->iconColor(selected), icon,
                                                devicePixelRatioF());
        painter.drawPixmap(QPointF(indicator.center().x() - icon / 2.0, indicator.center().y() - icon / 2.0), pixmap);

        painter.setFont(labelFont);
        painter.setPen(m_bar->labelColor(selected));
        painter.drawText(QRect(0, top + indicatorH + gap, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         text());
        if (hasFocus()) {
            QPen pen(m_bar->iconColor(true), 1.5);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The ring lies 2 px outside the pill, so its radius grows by 2 as well to keep the
            // curves parallel.
            painter.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), indicatorH / 2.0 + 2, indicatorH / 2.0 + 2);
        }
    }

    void enterEvent(QEnterEvent* event) override
    {
        // The hover pill depends on underMouse(), which a repaint has to read again; the same goes
        // for leaving.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    NavigationBar* m_bar;
    int m_index;
};

} // namespace

NavigationBar::NavigationBar(QList<Destination> destinations, QWidget* parent)
    : QWidget(parent)
    , m_destinations(std::move(destinations))
    , m_fade(new QVariantAnimation(this))
{
    // The fixed height makes layouts keep to sizeHint(); only the width stretches.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int i = 0; i < m_destinations.size(); ++i) {
        auto* button = new DestinationButton(this, i);
        connect(button, &QAbstractButton::clicked, this, [this, i] { Q_EMIT destinationSelected(i); });
        m_buttons.append(button);
    }
    m_fade->setDuration(600);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    // Both ends start as the theme's colour, so the first player colour has a valid target to be
    // compared with and a colour to fade from.
    m_fade->setStartValue(QColor(AppColors::surfaceContainer));
    m_fade->setEndValue(QColor(AppColors::surfaceContainer));
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] {
        // Without a player colour the background does not follow the fade, so the bar itself needs
        // no repaint.
        if (m_player)
            update();
        for (auto* button : m_buttons)
            button->update();
    });
}

int NavigationBar::selectedIndex() const
{
    return m_selected;
}

void NavigationBar::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    update();
    for (auto* button : m_buttons)
        button->update();
}

QAbstractButton* NavigationBar::destinationButton(int index) const
{
    return m_buttons.value(index);
}

const NavigationBar::Destination& NavigationBar::destination(int index) const
{
    return m_destinations.at(index);
}

// Fades to the new colour from the one reached so far, so a change halfway does not jump. Without
// a colour the fade still runs back to the theme's colour, though shownPlayerColor() hides it; a
// player colour set later starts from where that run has got to.
void NavigationBar::setPlayerColor(std::optional<QColor> color)
{
    const QColor target = color.value_or(QColor(AppColors::surfaceContainer));
    // Setting the same colour again must not restart the fade.
    const bool changedTarget = m_fade->endValue().value<QColor>() != target;
    // Stored before the fade starts, because the valueChanged handler reads it.
    m_player = std::move(color);
    if (changedTarget) {
        const QVariant from = m_fade->currentValue().isValid() ? m_fade->currentValue() : m_fade->startValue();
        // start() does nothing on a running animation, so it is stopped first to begin again at
        // time zero.
        m_fade->stop();
        m_fade->setStartValue(from);
        m_fade->setEndValue(target);
        m_fade->start();
    }
    update();
    for (auto* button : m_buttons)
        button->update();
}

// The colour at this moment of the fade, or the target once the fade has ended. The background,
// icon, label and indicator colours derive from it, so they change together.
std::optional<QColor> NavigationBar::shownPlayerColor() const
{
    if (!m_player)
        return std::nullopt;
    const QVariant value = m_fade->currentValue();
    if (m_fade->state() == QAbstractAnimation::Running && value.isValid())
        return value.value<QColor>();
    return *m_player;
}

double NavigationBar::relativeLuminance(const QColor& color)
{
    // Undoes the sRGB gamma, since the weights below hold for linear light only.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// Callers check shownPlayerColor() first, as it is dereferenced here without a test.
QColor NavigationBar::contentColor() const
{
    const auto shown = shownPlayerColor();
    // Black and white contrast equally where (L + 0.05) / 0.05 = 1.05 / (L + 0.05), which gives L
    // of about 0.179; above it black stands out more.
    return relativeLuminance(*shown) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor NavigationBar::backgroundColor() const
{
    if (const auto shown = shownPlayerColor())
        return *shown;
    return QColor(AppColors::surfaceContainer);
}

QColor NavigationBar::iconColor(bool selected) const
{
    if (shownPlayerColor())
        return contentColor();
    return QColor(selected ? AppColors::onSecondaryContainer : AppColors::onSurfaceVariant);
}

QColor NavigationBar::labelColor(bool selected) const
{
    if (shownPlayerColor())
        return contentColor();
    return QColor(selected ? AppColors::onSurface : AppColors::onSurfaceVariant);
}

QColor NavigationBar::indicatorColor() const
{
    if (const auto shown = shownPlayerColor())
        return over(*shown, contentColor(), 0.18);
    return QColor(AppColors::secondaryContainer);
}

QSize NavigationBar::sizeHint() const
{
    return {AppTheme::em(this, 6.0 * indicatorWidth), AppTheme::em(this, barHeight)};
}

QSize NavigationBar::minimumSizeHint() const
{
    // Two ems per destination: six of them need 12 ems, or 168 px with a 14 px font.
    return {AppTheme::em(this, 2.0 * m_destinations.size()), AppTheme::em(this, barHeight)};
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void NavigationBar::resizeEvent(QResizeEvent*)
{
    layoutButtons();
}

// Places the buttons side by side without a layout object, on every resize.
void NavigationBar::layoutButtons()
{
    const int count = int(m_buttons.size());
    if (count == 0)
        return;
    for (int i = 0; i < count; ++i) {
        // Both edges come from the full width, so rounding leaves no gap or overlap: 400 px for
        // six buttons gives edges 0, 66, 133, 200, 266, 333 and 400.
        const int left = width() * i / count;
        const int right = width() * (i + 1) / count;
        m_buttons[i]->setGeometry(left, 0, right - left, height());
    }
}

} // namespace qv
