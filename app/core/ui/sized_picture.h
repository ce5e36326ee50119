#pragma once

#include "core/raster_image.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qv {

// The picture a widget draws from fetched bytes, decoded off the GUI thread at the size the widget
// draws it (its size × the device pixel ratio, scaled by `mode`, the widget's own rule). When the
// widget grows past the decoded size (a re-layout, a zoom) the kept bytes are decoded again; until
// then the smaller picture is drawn.
class SizedPicture : public QObject {
    Q_OBJECT
public:
    SizedPicture(QWidget* owner, Qt::AspectRatioMode mode);

    // New bytes replace the picture; empty bytes show none.
    void setBytes(QByteArray bytes);
    // No picture, and no decode signalled for bytes set before.
    void clear();
    const QImage& image() const { return m_image; }

Q_SIGNALS:
    // The first decode of the current bytes ended, with a picture or without one.
    void decoded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize box() const;
    void decodeIfGrown();
    QCoro::Task<void> decode(quint64 generation, bool first);

    QWidget* m_owner;
    Qt::AspectRatioMode m_mode;
    QByteArray m_bytes;
    QImage m_image;
    QSize m_sourceSize;
    quint64 m_generation = 0;
    bool m_decoding = false;
};

} // namespace qv
