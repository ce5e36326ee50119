#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

// Pictures from outside (avatars, covers, course pictures) decoded as raster images only: PNG,
// JPEG, GIF, BMP or WebP by their content. Anything else gives a null image — SVG above all,
// whose images may name local files.
QImage decodeRasterImage(const QByteArray& bytes);
QImage readRasterImage(const QString& path);

// The pixel size a picture of `source` pixels is decoded at to be drawn in `box` (device pixels):
// scaled by the rule the screen draws it with, never above the picture's own size. An empty box
// keeps the picture's size.
QSize drawnPictureSize(QSize source, QSize box, Qt::AspectRatioMode mode);

struct DecodedPicture {
    QImage image;     // null when the bytes are no raster picture
    QSize sourceSize; // the picture's own size
};

// Decoded at the size it is drawn in `box` (see drawnPictureSize), so that no full-size copy stays.
DecodedPicture decodeRasterImage(const QByteArray& bytes, QSize box, Qt::AspectRatioMode mode);
// The same on a thread of the global pool; the result comes back on the awaiting thread.
QCoro::Task<DecodedPicture> decodeRasterImageInBackground(QByteArray bytes, QSize box, Qt::AspectRatioMode mode);

} // namespace qv
