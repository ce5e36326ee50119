#include "core/raster_image.h"

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace qv {

namespace {

// Told by the content, never by a name. The signatures are read here rather than by asking the
// image plugins: asking them loads every plugin installed (and the libraries behind them) into
// the program just to recognise a PNG.
QByteArray rasterFormat(QIODevice& device)
{
    const QByteArray head = device.peek(12);
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.size() == 12 && head.startsWith("RIFF") && head.endsWith("WEBP"))
        return "webp";
    return {};
}

DecodedPicture readFrom(QIODevice& device, QSize box, Qt::AspectRatioMode mode)
{
    const QByteArray format = rasterFormat(device);
    if (format.isEmpty())
        return {};
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    const QSize source = reader.size();
    const QSize wanted = source.isValid() ? drawnPictureSize(source, box, mode) : QSize();
    // A reader that scales while decoding (JPEG) never holds the full picture; the others are
    // scaled smoothly here, as the painter would have drawn them.
    if (wanted.isValid() && wanted != source && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (wanted.isValid() && image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {image, source.isValid() ? source : image.size()};
}

} // namespace

QSize drawnPictureSize(QSize source, QSize box, Qt::AspectRatioMode mode)
{
    if (source.isEmpty() || box.isEmpty())
        return source;
    const QSize scaled = source.scaled(box, mode);
    if (scaled.width() >= source.width() || scaled.height() >= source.height())
        return source;
    return scaled.expandedTo(QSize(1, 1));
}

DecodedPicture decodeRasterImage(const QByteArray& bytes, QSize box, Qt::AspectRatioMode mode)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readFrom(buffer, box, mode);
}

QImage decodeRasterImage(const QByteArray& bytes)
{
    return decodeRasterImage(bytes, {}, Qt::KeepAspectRatio).image;
}

QImage readRasterImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readFrom(file, {}, Qt::KeepAspectRatio).image;
}

QCoro::Task<DecodedPicture> decodeRasterImageInBackground(QByteArray bytes, QSize box, Qt::AspectRatioMode mode)
{
    auto promise = std::make_shared<QPromise<DecodedPicture>>();
    QFuture<DecodedPicture> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), box, mode] {
        promise->addResult(decodeRasterImage(bytes, box, mode));
        promise->finish();
    });
    const DecodedPicture decoded = co_await future;
    co_return decoded;
}

} // namespace qv
