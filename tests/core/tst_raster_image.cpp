// Pictures from outside are decoded as raster images only.
#include "core/raster_image.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestRasterImage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The declarations stand apart from the bodies so that the encoded helper can be defined
    // between them.
    void decodesRasterOnly_data();
    void decodesRasterOnly();
    void decodesAtTheDrawnSize_data();
    void decodesAtTheDrawnSize();
    void decodesInTheBackground();
};

namespace {

// A solid blue picture, so that a decoded one can be recognised by its colour as well as its size.
QByteArray encoded(const char* format, QSize size = QSize(4, 3))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

void TestRasterImage::decodesRasterOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("png") << encoded("PNG") << true;
    QTest::newRow("jpeg") << encoded("JPEG") << true;
    QTest::newRow("bmp") << encoded("BMP") << true;
    // Drawing this one would mean following a reference to a file on the machine, so it must be
    // refused outright.
    QTest::newRow("svg naming a local file")
        << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' "
                      "height='3'><image xlink:href='/etc/hosts' width='4' height='3'/><rect width='4' height='3'/></svg>")
        << false;
    // The markup doesn't begin with the svg tag here, so a check of the first characters for that
    // tag alone would miss it.
    QTest::newRow("svg behind an xml declaration")
        << QByteArray("<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'><rect width='4' height='3'/></svg>")
        << false;
    // Icons hold pixels too, but are expected to be refused: the accepted formats are a chosen
    // few, not whatever Qt can read.
    QTest::newRow("icon") << encoded("ICO") << false;
    QTest::newRow("not a picture") << QByteArray("hello") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestRasterImage::decodesRasterOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    QCOMPARE(!decodeRasterImage(bytes).isNull(), shown);
    QTemporaryDir folder;
    // A file's name says nothing: an SVG named .png stays refused.
    const QString path = folder.filePath(u"cover.png"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk before readRasterImage opens the same path.
    file.close();
    QCOMPARE(!readRasterImage(path).isNull(), shown);
}

void TestRasterImage::decodesAtTheDrawnSize_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<Qt::AspectRatioMode>("mode");
    QTest::addColumn<QSize>("decoded");
    // The box is in device pixels: a 300×180 box at a pixel ratio of 2 is 600×360.
    QTest::newRow("png into a box of its shape") << "PNG"_ba << QSize(2000, 1200) << QSize(300, 180) << Qt::KeepAspectRatio << QSize(300, 180);
    QTest::newRow("png, pixel ratio 2") << "PNG"_ba << QSize(2000, 1200) << QSize(600, 360) << Qt::KeepAspectRatio << QSize(600, 360);
    QTest::newRow("jpeg scaled while read") << "JPEG"_ba << QSize(2000, 1200) << QSize(300, 180) << Qt::KeepAspectRatio << QSize(300, 180);
    // Fitting takes the smaller of 200/2000 and 200/1200, so 0.1 gives 200×120.
    QTest::newRow("fitted inside a square") << "PNG"_ba << QSize(2000, 1200) << QSize(200, 200) << Qt::KeepAspectRatio << QSize(200, 120);
    // Covering takes the larger factor, 1/6, so the width becomes 333.3, rounded to 333, and goes
    // beyond the box.
    QTest::newRow("covering a square") << "PNG"_ba << QSize(2000, 1200) << QSize(200, 200) << Qt::KeepAspectRatioByExpanding << QSize(333, 200);
    QTest::newRow("smaller than its box: never enlarged") << "PNG"_ba << QSize(120, 80) << QSize(300, 180) << Qt::KeepAspectRatio << QSize(120, 80);
    // A default QSize is invalid, not zero, and means no limit.
    QTest::newRow("no box yet: its own size") << "PNG"_ba << QSize(120, 80) << QSize() << Qt::KeepAspectRatio << QSize(120, 80);
}

void TestRasterImage::decodesAtTheDrawnSize()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, source);
    QFETCH(QSize, box);
    QFETCH(Qt::AspectRatioMode, mode);
    QFETCH(QSize, decoded);
    const DecodedPicture picture = decodeRasterImage(encoded(format.constData(), source), box, mode);
    QCOMPARE(picture.image.size(), decoded);
    // The size before scaling is reported as well, even when the decoder scales while reading.
    QCOMPARE(picture.sourceSize, source);
    // The right size alone could be a blank picture, so the middle pixel must be blue. The margins
    // leave room for JPEG's loss.
    const QColor centre = picture.image.pixelColor(decoded.width() / 2, decoded.height() / 2);
    QVERIFY2(centre.blue() > 200 && centre.red() < 60 && centre.green() < 60, "the picture itself, scaled");
}

void TestRasterImage::decodesInTheBackground()
{
    const QByteArray png = encoded("PNG", QSize(2000, 1200));
    // A refused picture has size 0×0, the size of a null QImage. Forty bytes cover the PNG
    // signature and header chunk (33 bytes), so the dimensions can be read but no full picture
    // follows.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize decoded;
    } cases[] = {
        {"png", png, QSize(300, 180)},
        {"png cut short", png.left(png.size() / 2), QSize(0, 0)},
        {"png header alone", png.left(40), QSize(0, 0)},
        {"svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'/>"_ba, QSize(0, 0)},
        {"nothing", QByteArray(), QSize(0, 0)},
    };
    for (const auto& c : cases) {
        const auto outcome = test::runTask(decodeRasterImageInBackground(c.bytes, QSize(300, 180), Qt::KeepAspectRatio));
        // Bad input must end in an empty picture, not in an exception. The name goes along as the
        // message because the loop has no data rows to tell the cases apart.
        QVERIFY2(outcome.finished && !outcome.error, c.name);
        QVERIFY2(outcome.value->image.size() == c.decoded, c.name);
    }
}

// Decoding works on QImage alone, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestRasterImage)
#include "tst_raster_image.moc"
