/*
 * Turns a cover picture into a page colour. A start answers at once from the per-address cache or
 * with the caller's fallback where it can; otherwise it launches a coroutine that loads the
 * picture, samples its frame and reports the result by signal. A generation counter ties each
 * coroutine to the start that launched it, so a late result changes neither the cache nor the
 * colour.
 */
#include "features/listening/controllers/cover_palette.h"
#include "core/raster_image.h"

#include "core/async.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "features/listening/models/cover_color.h"

#include <QDebug>
#include <QImage>
#include <QPointer>
#include <QUrl>

namespace qv {

QCoro::Task<QImage> fetchCoverImage(QString address)
{
    // A cover comes from the web; an address from a reply never names a local file.
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw StateError(QStringLiteral("cover address is not http(s)"));
    auto client = ApiClient::createUnhooked();
    RequestOptions options;
    options.publicRequest = true;
    options.receiveTimeout = config().offlineListening.coverReceiveTimeout;
    const HttpResponse response = co_await client->get(address, options);
    // Checked before decoding, so an oversized body costs no decoding work. The null image yields
    // no frame colour, and the page gets the default.
    if (response.body.size() > config().offlineListening.maxCoverBytes)
        co_return QImage();
    // Kept at full size: the cover is sampled for its frame colour and shown at several sizes.
    auto decoding = decodeRasterImageInBackground(response.body, {}, Qt::KeepAspectRatio);
    const DecodedPicture decoded = co_await decoding;
    co_return decoded.image;
}

CoverPalette::CoverPalette(QObject* parent)
    : QObject(parent)
    , m_color(defaultCoverColor)
{
}

CoverPalette::~CoverPalette()
{
    ++m_generation;
}

void CoverPalette::start(const QString& address, const std::optional<QString>& file, bool network, QColor withoutCover)
{
    // Raised before the quick branches too, so that a slower cover cannot later replace a colour
    // applied here.
    const int generation = ++m_generation;
    if (const auto found = m_cache.constFind(address); found != m_cache.constEnd()) {
        apply(*found);
        return;
    }
    if (address.isEmpty() || (!file && !network)) {
        apply(withoutCover);
        return;
    }
    fireAndForget(sample(address, file, generation), "cover colour");
}

QCoro::Task<void> CoverPalette::sample(QString address, std::optional<QString> file, int generation)
{
    // The object may be destroyed while the download is suspended, so members are touched after it
    // only through this check.
    const QPointer<CoverPalette> self(this);
    std::optional<QColor> color;
    try {
        QImage image;
        if (file)
            image = readRasterImage(*file);
        else
            image = co_await fetchCoverImage(address);
        color = coverFrameColor(image);
        if (self && !image.isNull())
            Q_EMIT coverLoaded(address, image);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Cover colour: ") + describeError(std::current_exception());
    }
    // The pointer is tested first because the generation lives in the object. A slot of
    // coverLoaded may also have called start or cancel by now.
    if (!self || generation != m_generation)
        co_return;
    if (color)
        m_cache.insert(address, *color);
    apply(color.value_or(QColor(defaultCoverColor)));
}

void CoverPalette::apply(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged(color);
}

} // namespace qv
