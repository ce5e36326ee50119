/*
 * Holds a widget's picture: the fetched bytes and the image last decoded from them. setBytes()
 * starts decode(), which stores its result, repaints the owner and checks the size again; a resize
 * of the owner reaches the same check through the event filter. m_generation ties a running decode
 * to the bytes it began with.
 */
#include "core/ui/sized_picture.h"

#include "core/async.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace qv {

SizedPicture::SizedPicture(QWidget* owner, Qt::AspectRatioMode mode)
    : QObject(owner)
    , m_owner(owner)
    , m_mode(mode)
{
    owner->installEventFilter(this);
}

void SizedPicture::clear()
{
    // A decode still running keeps the old number and drops its result when it resumes.
    ++m_generation;
    m_bytes.clear();
    m_image = QImage();
    m_sourceSize = QSize();
    m_decoding = false;
    m_owner->update();
}

void SizedPicture::setBytes(QByteArray bytes)
{
    clear();
    if (bytes.isEmpty()) {
        Q_EMIT decoded();
        return;
    }
    m_bytes = std::move(bytes);
    m_decoding = true;
    fireAndForget(decode(m_generation, true), "picture decode");
}

QSize SizedPicture::box() const
{
    const qreal ratio = m_owner->devicePixelRatioF();
    // Rounded up, so a fraction of a device pixel still counts: 101 wide at a ratio of 1.25 is
    // 126.25, taken as 127.
    return {int(std::ceil(m_owner->width() * ratio)), int(std::ceil(m_owner->height() * ratio))};
}

bool SizedPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::Resize)
        decodeIfGrown();
    return QObject::eventFilter(watched, event);
}

void SizedPicture::decodeIfGrown()
{
    // A resize during a decode starts no second one; decode() comes back here when it ends.
    if (m_decoding || m_image.isNull())
        return;
    const QSize wanted = drawnPictureSize(m_sourceSize, box(), m_mode);
    if (wanted.width() <= m_image.width() && wanted.height() <= m_image.height())
        return;
    m_decoding = true;
    fireAndForget(decode(m_generation, false), "picture decode");
}

QCoro::Task<void> SizedPicture::decode(quint64 generation, bool first)
{
    const QPointer<SizedPicture> self(this);
    auto decoding = decodeRasterImageInBackground(m_bytes, box(), m_mode);
    const DecodedPicture picture = co_await decoding;
    // The widget may be gone, or showing other bytes by now.
    if (!self || generation != self->m_generation)
        co_return;
    m_decoding = false;
    m_image = picture.image;
    m_sourceSize = picture.sourceSize;
    m_owner->update();
    if (first)
        Q_EMIT decoded();
    decodeIfGrown();
}

} // namespace qv
