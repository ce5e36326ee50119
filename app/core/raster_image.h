#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qv {

// Pictures from outside (avatars, covers, course pictures) decoded as raster images only: PNG,
// JPEG, GIF, BMP or WebP by their content. Anything else gives a null image — SVG above all,
// whose images may name local files.
QImage decodeRasterImage(const QByteArray& bytes);
QImage readRasterImage(const QString& path);

} // namespace qv
