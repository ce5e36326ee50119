#include "features/home/screens/network_picture.h"
#include "core/raster_image.h"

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
{
    if (url)
        fireAndForget(fetch(*url), "network picture");
    else
        m_settled = true;
}

QCoro::Task<void> NetworkPicture::fetch(QUrl url)
{
    QPointer<NetworkPicture> self(this);
    QImage picture;
    try {
        const QByteArray bytes = co_await AvatarService::fetch(url.toString(QUrl::FullyEncoded));
        picture = decodeRasterImage(bytes);
    } catch (...) {
        qDebug().noquote() << "qv: picture not shown:" << describeError(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_picture = picture;
    self->m_settled = true;
    self->update();
    Q_EMIT self->pictureSettled();
}

void NetworkPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull()) {
        if (m_fallback)
            m_fallback(painter, rect());
        return;
    }
    const QSize scaled = m_picture.size().scaled(size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding
                                                                             : Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setClipRect(rect());
    painter.drawImage(target, m_picture);
}

} // namespace qv
