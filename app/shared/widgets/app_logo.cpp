/*
 * Draws the logo from an SVG resource at a width that follows the zoom, with the height derived
 * from the renderer's view box. Narrowing that box in the constructor is what makes the mark
 * variant, as sizing and painting both read it.
 */
#include "shared/widgets/app_logo.h"
#include "core/ui/zoomed_length.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace qv {

AppLogo::AppLogo(int width, QWidget* parent, Kind kind)
    : QWidget(parent)
    , m_renderer(new QSvgRenderer(QStringLiteral(":/assets/images/logo.svg"), this))
    , m_width(width)
{
    // The mark is the picture's left square, as high as the picture.
    if (kind == Kind::mark) {
        // A box of 300 by 100 becomes 100 by 100 at the same corner.
        const QRectF box = m_renderer->viewBoxF();
        m_renderer->setViewBox(QRectF(box.topLeft(), QSizeF(box.height(), box.height())));
    }
    setAccessibleName(QStringLiteral("Quillavern"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size hint depends on the zoom, so layouts must ask for it again after a change.
    followZoom(this, [this] { updateGeometry(); });
}

QSize AppLogo::sizeHint() const
{
    const int width = zoomed(m_width);
    const QSizeF natural = m_renderer->viewBoxF().size();
    // An empty box would mean dividing by zero below; a square is used instead.
    if (natural.isEmpty())
        return {width, width};
    return {width, int(std::lround(width * natural.height() / natural.width()))};
}

QSize AppLogo::minimumSizeHint() const
{
    return sizeHint();
}

void AppLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF natural = m_renderer->viewBoxF().size();
    if (natural.isEmpty())
        natural = size();
    // Fit inside the widget, keeping the picture's proportions.
    const QSizeF fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    // Centres the picture: a square mark in a 200 by 100 widget is drawn 100 wide, starting at x =
    // 50.
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    m_renderer->render(&painter, target);
}

} // namespace qv
