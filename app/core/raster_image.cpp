#include "core/raster_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSet>

namespace qv {

namespace {

QImage readFrom(QIODevice& device)
{
    static const QSet<QByteArray> raster{"png", "jpeg", "jpg", "gif", "bmp", "webp"};
    // Told by the content, never by a name.
    const QByteArray format = QImageReader::imageFormat(&device).toLower();
    if (!raster.contains(format))
        return {};
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

QImage decodeRasterImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readFrom(buffer);
}

QImage readRasterImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readFrom(file);
}

} // namespace qv
