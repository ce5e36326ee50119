/*
 * Implements a list row as a push button that lays out its own labels and paints only a
 * translucent overlay. The constructor builds the title and a hidden subtitle, and the setters
 * then place widgets before and after them. Mouse events pass through the labels to the row, so
 * the button's own click handling serves the whole area. Title colour and enabled state meet in
 * showColours, which runs again whenever either changes.
 */
#include "features/profile/screens/list_row.h"

#include "core/theme/app_theme.h"
#include "core/ui/zoomed_length.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* iconLabel(AppIcon icon, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setZoomedIcon(label, icon, color, 24, true);
    return label;
}

QString colourSheet(const QColor& color)
{
    // The alpha has to survive into the style sheet, since a disabled title is dimmed through it:
    // black at 0.38 becomes "#61000000".
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

} // namespace

ListRow::ListRow(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
    , m_layout(new QHBoxLayout(this))
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover overlay in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover, true);
    m_layout->setContentsMargins(AppTheme::em(this, 1.15), AppTheme::em(this, 0.6), AppTheme::em(this, 1.15),
                                 AppTheme::em(this, 0.6));
    m_layout->setSpacing(AppTheme::em(this, 1.15));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::em(this, 0.15));
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    setTextStyle(m_title, TextStyle::body);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextInteractionFlags(Qt::NoTextInteraction);
    setTextStyle(m_subtitle, TextStyle::caption);
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_layout->addLayout(texts, 1);
    for (QLabel* label : {m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Comes last because it styles m_title, which must exist by then.
    showColours();
}

void ListRow::setLeadingIcon(AppIcon icon, const QColor& color)
{
    placeLeading(iconLabel(icon, color, this));
}

void ListRow::setLeadingWidget(QWidget* widget)
{
    widget->setParent(this);
    placeLeading(widget);
}

void ListRow::setTrailingIcon(AppIcon icon, const QColor& color)
{
    placeTrailing(iconLabel(icon, color, this));
}

void ListRow::setTrailingWidget(QWidget* widget)
{
    widget->setParent(this);
    placeTrailing(widget);
}

void ListRow::placeLeading(QWidget* widget)
{
    // Deleting the old widget also takes it out of the layout, so index 0 is the front again. The
    // new widget must not be the one already held.
    delete m_leading;
    m_leading = widget;
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_layout->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

void ListRow::placeTrailing(QWidget* widget)
{
    delete m_trailing;
    m_trailing = widget;
    // A control at the end takes its own clicks; an icon lets them through to the row.
    if (qobject_cast<QLabel*>(widget))
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_layout->addWidget(widget, 0, Qt::AlignVCenter);
}

void ListRow::setSubtitle(const std::optional<QString>& subtitle)
{
    // No value hides the line, while an empty string keeps it shown and blank.
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

QString ListRow::subtitle() const
{
    // isVisible() is false while the window isn't shown, so a text that is set counts as well.
    return m_subtitle->isVisible() || !m_subtitle->text().isEmpty() ? m_subtitle->text() : QString();
}

void ListRow::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    showColours();
}

void ListRow::setTappable(bool tappable)
{
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A row that isn't tappable also leaves the tab order.
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

QSize ListRow::sizeHint() const
{
    // Measured from the layout, as the button's own hint knows nothing of the labels. Only the
    // height has a floor, 3.4 em.
    return m_layout->sizeHint().expandedTo(QSize(0, AppTheme::em(this, 3.4)));
}

QSize ListRow::minimumSizeHint() const
{
    return m_layout->minimumSize().expandedTo(QSize(0, AppTheme::em(this, 3.4)));
}

void ListRow::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Also arrives when a parent is enabled or disabled, so the colours follow that too.
    if (event->type() == QEvent::EnabledChange)
        showColours();
}

void ListRow::showColours()
{
    QColor title = m_titleColor.value_or(QColor(AppColors::onSurface));
    // Replaces the colour's alpha on a local copy; m_titleColor stays intact for when the row is
    // enabled again.
    if (!isEnabled())
        title.setAlphaF(0.38f);
    m_title->setStyleSheet(colourSheet(title));
    if (m_leading)
        m_leading->setEnabled(isEnabled());
}

void ListRow::paintEvent(QPaintEvent*)
{
    // The row draws no button: only the hover and press overlays behind its texts.
    if (!m_tappable || !isEnabled())
        return;
    // The strongest state wins: a pressed row under the pointer gets 0.12, not the sum with 0.08.
    double alpha = 0;
    if (isDown())
        alpha = 0.12;
    else if (underMouse())
        alpha = 0.08;
    else if (hasFocus())
        alpha = 0.06;
    if (alpha == 0)
        return;
    QColor overlay(AppColors::onSurface);
    overlay.setAlphaF(float(alpha));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlay);
    painter.drawRoundedRect(rect(), AppTheme::em(this, 0.4), AppTheme::em(this, 0.4));
}

} // namespace qv
