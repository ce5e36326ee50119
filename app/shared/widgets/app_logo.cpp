#include "shared/widgets/app_logo.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace qv {

AppLogo::AppLogo(int width, QWidget* parent)
    : QWidget(parent)
    , m_renderer(new QSvgRenderer(QStringLiteral(":/assets/images/logo.svg"), this))
    , m_width(width)
{
    setAccessibleName(QStringLiteral("Quillavern"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppLogo::sizeHint() const
{
    const QSizeF natural = m_renderer->defaultSize();
    if (natural.isEmpty())
        return {m_width, m_width};
    return {m_width, int(std::lround(m_width * natural.height() / natural.width()))};
}

QSize AppLogo::minimumSizeHint() const
{
    return sizeHint();
}

void AppLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF natural = m_renderer->defaultSize();
    if (natural.isEmpty())
        natural = size();
    // Fit inside the widget, keeping the picture's proportions.
    const QSizeF fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    m_renderer->render(&painter, target);
}

} // namespace qv
