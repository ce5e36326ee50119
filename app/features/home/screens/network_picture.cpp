/*
 * Loads a picture over the network and paints it scaled to the widget, either whole or filling it.
 * The bytes go from fetch to m_picture, whose decoded signal marks the widget as settled and
 * repaints it; while there is no image, paintEvent calls the fallback.
 */
#include "features/home/screens/network_picture.h"
#include "core/ui/sized_picture.h"

#include "core/async.h"
#include "core/errors.h"
#include "features/profile/services/avatar_service.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>

namespace qv {

NetworkPicture::NetworkPicture(std::optional<QUrl> url, Fit fit, Fallback fallback, QWidget* parent)
    : QWidget(parent)
    , m_fit(fit)
    , m_fallback(std::move(fallback))
    , m_picture(new SizedPicture(this, fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio))
{
    // Connected before the download starts, so no decoding result can be missed. Without a URL the
    // widget is settled at once and emits no signal.
    connect(m_picture, &SizedPicture::decoded, this, [this] {
        m_settled = true;
        update();
        Q_EMIT pictureSettled();
    });
    if (url)
        fireAndForget(fetch(*url), "network picture");
    else
        m_settled = true;
}

QCoro::Task<void> NetworkPicture::fetch(QUrl url)
{
    QPointer<NetworkPicture> self(this);
    QByteArray bytes;
    try {
        // On failure the bytes stay empty and are still passed on below, so a failed download
        // takes the same path.
        bytes = co_await AvatarService::fetch(url.toString(QUrl::FullyEncoded));
    } catch (...) {
        qDebug().noquote() << "qv: picture not shown:" << describeError(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_picture->setBytes(bytes);
}

bool NetworkPicture::hasPicture() const
{
    return !m_picture->image().isNull();
}

void NetworkPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& picture = m_picture->image();
    if (picture.isNull()) {
        if (m_fallback)
            m_fallback(painter, rect());
        return;
    }
    // In cover mode a picture of 400 by 200 in a square of 100 becomes 200 by 100 and starts at x
    // = -50; the clip cuts the overhang.
    const QSize scaled = picture.size().scaled(size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding
                                                                             : Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setClipRect(rect());
    painter.drawImage(target, picture);
}

} // namespace qv
