/*
 * Turns built-in SVG line drawings into icons of a requested colour. Each drawing is rendered in
 * black, recoloured through its alpha channel and added to the icon in four sizes, once normal and
 * once faded.
 */
#include "features/auth/screens/auth_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace qv {

namespace {

// Drawn in black on a 24-unit grid; the colour is applied when rendering.
const char* svgOf(AuthIcon icon)
{
    switch (icon) {
    case AuthIcon::email:
        return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><rect x="3" y="5" width="18" height="14" rx="2"/><path d="m3.8 6.8 8.2 6.2 8.2-6.2"/></g></svg>)";
    case AuthIcon::lock:
        return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><rect x="5" y="10" width="14" height="10" rx="2"/><path d="M8 10V7a4 4 0 0 1 8 0v3"/></g><circle cx="12" cy="15" r="1.6"/></svg>)";
    case AuthIcon::visible:
        return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round"><path d="M2 12s3.6-6.5 10-6.5S22 12 22 12s-3.6 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3"/></g></svg>)";
    case AuthIcon::hidden:
        return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><g fill="none" stroke="#000" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"><path d="M2 12s3.6-6.5 10-6.5S22 12 22 12s-3.6 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3"/><path d="m4 4 16 16"/></g></svg>)";
    }
    return "";
}

QPixmap pixmapOf(AuthIcon icon, const QColor& color, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, and the recolouring below relies on everything outside
    // the lines being transparent.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to a pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(QByteArray(svgOf(icon)));
        renderer.render(&painter, QRectF(0, 0, size, size));
        // SourceIn replaces the black but multiplies the alphas: an edge pixel drawn at 0.5 stays
        // at 0.5 with an opaque colour and becomes 0.19 with the faded one (0.5 x 0.38).
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return QPixmap::fromImage(image);
}

} // namespace

QIcon AuthIcons::icon(AuthIcon icon, const QColor& color)
{
    QColor faded = color;
    // This sets the alpha rather than scaling it, so an alpha already in `color` is lost in the
    // disabled form.
    faded.setAlphaF(0.38f);
    QIcon result;
    // QIcon scales pixmaps down but not up, so 48 is the largest size these icons are drawn at.
    for (const int size : {16, 24, 32, 48}) {
        result.addPixmap(pixmapOf(icon, color, size), QIcon::Normal);
        result.addPixmap(pixmapOf(icon, faded, size), QIcon::Disabled);
    }
    return result;
}

} // namespace qv
