/*
 * Draws a large clickable card with an icon, a title, two texts and an arrow. The constructor
 * stacks these as child labels that let the mouse through, so the whole surface acts as one
 * button. paintEvent() paints just the rounded background and border beneath them, choosing the
 * fill from the pressed, hover and focus state; the enter and leave handlers keep the hover flag
 * and ask for a repaint.
 */
#include "features/listening/screens/listening_feature_card.h"

#include "core/theme/app_theme.h"
#include "core/ui/zoomed_length.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv {

namespace {

// Lengths of the card in units (logical pixels at 100 %), scaled with the text.
int units(const QWidget* widget, double n)
{
    return AppTheme::em(widget, n / AppTheme::baseFontPixels);
}

// Makes one centred, wrapping text of the card. The style sheet is set after setTextStyle() and
// carries the colour and, if asked, the bold weight.
QLabel* line(const QString& text, QWidget* parent, const char* name, TextStyle style, const QColor& color, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextStyle(label, style);
    label->setStyleSheet(QStringLiteral("color: %1;%2").arg(color.name(), bold ? QStringLiteral(" font-weight: 700;") : QString()));
    // Without this the label would be the target of the mouse press instead of the card around it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ListeningFeatureCard::ListeningFeatureCard(AppIcon icon, const QString& title, const QString& subtitle,
                                           const QString& body, QWidget* parent)
    : QAbstractButton(parent)
{
    // The button's own text is not painted, as paintEvent() leaves it out; the visible title is a
    // separate label.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QColor accent(AppColors::primary);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(units(this, 20), units(this, 24), units(this, 20), units(this, 24));
    column->setSpacing(0);
    column->addStretch(1);

    auto* iconBox = new QLabel(this);
    iconBox->setObjectName(QStringLiteral("featureIcon"));
    iconBox->setAlignment(Qt::AlignCenter);
    // Size, pixmap and corner radius are set together in one callback, so they keep their
    // proportions when the zoom changes.
    followZoom(iconBox, [iconBox, icon, accent] {
        iconBox->setFixedSize(zoomed(QSize(64, 64)));
        iconBox->setPixmap(AppIcons::pixmap(icon, accent, zoomed(34), iconBox->devicePixelRatioF()));
        QColor tint = accent;
        // A 12 % tint of the accent, written into the style sheet with two decimals as 0.12.
        tint.setAlphaF(0.12f);
        iconBox->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: %5px;")
                                   .arg(tint.red())
                                   .arg(tint.green())
                                   .arg(tint.blue())
                                   .arg(QString::number(tint.alphaF(), 'f', 2))
                                   .arg(zoomed(20)));
    });
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(iconBox, 0, Qt::AlignHCenter);
    column->addSpacing(units(this, 16));
    column->addWidget(line(title, this, "featureTitle", TextStyle::subtitle, QColor(AppColors::onSurface), true));
    column->addSpacing(units(this, 6));
    column->addWidget(line(subtitle, this, "featureSubtitle", TextStyle::body, accent, false));
    column->addSpacing(units(this, 16));
    column->addWidget(line(body, this, "featureBody", TextStyle::body, accent, false));
    column->addSpacing(units(this, 12));
    auto* arrow = new QLabel(this);
    setZoomedIcon(arrow, AppIcon::arrowForward, accent, 20);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(arrow);
    column->addStretch(1);
}

void ListeningFeatureCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = units(this, 24);
    // The 1-pixel border is centred on the path, so half of it would fall outside the widget.
    // Inset by 0.5, a 200-pixel card has its path from 0.5 to 199.5 and the line covers 0 to 200.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    QColor fill(AppColors::surface);
    // Pressed is tested first, because a card being pressed is usually hovered or focused too.
    // Keyboard focus shares the hover fill.
    if (isDown())
        fill = QColor(AppColors::surfaceContainerHigh);
    else if (m_hovered || hasFocus())
        fill = QColor(AppColors::surfaceContainer);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(QColor(AppColors::outline), 1.0));
    painter.drawPath(shape);
}

void ListeningFeatureCard::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ListeningFeatureCard::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace qv
