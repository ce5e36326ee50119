// A widget's picture decoded off the GUI thread at the size the widget draws it.
#include "core/ui/sized_picture.h"
#include "support/png_bytes.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QWidget>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestSizedPicture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesAtTheWidgetsSize();
    void decodesAgainWhenTheWidgetGrows();
    void noPictureFromOtherBytes();
    void widgetGoneBeforeTheDecodeEnds();
};

namespace {

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return test::pngBytes(image);
}

QSize devicePixels(const QWidget& widget)
{
    return (QSizeF(widget.size()) * widget.devicePixelRatioF()).toSize();
}

} // namespace

void TestSizedPicture::decodesAtTheWidgetsSize()
{
    QWidget widget;
    widget.resize(300, 180);
    auto* picture = new SizedPicture(&widget, Qt::KeepAspectRatio);
    QSignalSpy decoded(picture, &SizedPicture::decoded);
    picture->setBytes(png(QSize(2000, 1200)));
    QVERIFY(picture->image().isNull());
    QVERIFY(decoded.wait());
    QVERIFY(!picture->image().isNull());
    QCOMPARE(picture->image().size().boundedTo(devicePixels(widget)), picture->image().size());
}

void TestSizedPicture::decodesAgainWhenTheWidgetGrows()
{
    QWidget widget;
    widget.resize(150, 90);
    widget.show();
    auto* picture = new SizedPicture(&widget, Qt::KeepAspectRatioByExpanding);
    QSignalSpy decoded(picture, &SizedPicture::decoded);
    picture->setBytes(png(QSize(2000, 1200)));
    QVERIFY(decoded.wait());
    const QSize small = picture->image().size();
    QCOMPARE(small, devicePixels(widget));
    // A zoom or a re-layout: the kept bytes give the larger picture; the decode signal is not
    // repeated.
    widget.resize(450, 270);
    QTRY_COMPARE(picture->image().size(), devicePixels(widget));
    // Shrinking keeps the picture already had.
    widget.resize(100, 60);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(picture->image().size(), QSize(450, 270) * widget.devicePixelRatioF());
    QCOMPARE(decoded.size(), 1);
}

void TestSizedPicture::noPictureFromOtherBytes()
{
    QWidget widget;
    widget.resize(300, 180);
    widget.show();
    auto* picture = new SizedPicture(&widget, Qt::KeepAspectRatio);
    QSignalSpy decoded(picture, &SizedPicture::decoded);
    const QByteArray cover = png(QSize(600, 400));
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'><rect width='4' height='3'/></svg>"_ba},
        {"png header alone", cover.left(40)},
        {"text", "not found"_ba},
        {"empty", QByteArray()},
    };
    for (const auto& c : refused) {
        decoded.clear();
        picture->setBytes(c.bytes);
        QVERIFY2(decoded.size() == 1 || decoded.wait(), c.name);
        QVERIFY2(picture->image().isNull(), c.name);
        // A picture refused is not tried again on a resize.
        widget.resize(widget.size() + QSize(10, 10));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(decoded.size(), 1);
    }
    // Bytes replaced while decoding: only the last ones are shown, and their decode is signalled
    // once.
    decoded.clear();
    picture->setBytes(cover);
    picture->setBytes("<svg/>"_ba);
    QVERIFY(decoded.wait());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(decoded.size(), 1);
    QVERIFY(picture->image().isNull());
}

void TestSizedPicture::widgetGoneBeforeTheDecodeEnds()
{
    auto* widget = new QWidget;
    widget->resize(300, 180);
    auto* picture = new SizedPicture(widget, Qt::KeepAspectRatio);
    QSignalSpy decoded(picture, &SizedPicture::decoded);
    picture->setBytes(png(QSize(2000, 1200)));
    delete widget;
    // The decode ends on its thread and its result comes back to a picture that is gone.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(decoded.size(), 0);
}

QTEST_MAIN(TestSizedPicture)
#include "tst_sized_picture.moc"
