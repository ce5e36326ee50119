#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace qv::test {

// `image` as the bytes of a PNG file, as a picture address would serve it.
inline QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace qv::test
