// Pictures from outside are decoded as raster images only.
#include "core/raster_image.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace Qt::StringLiterals;

class TestRasterImage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesRasterOnly_data();
    void decodesRasterOnly();
};

namespace {

QByteArray encoded(const char* format)
{
    QImage image(4, 3, QImage::Format_RGB32);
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
    QTest::newRow("svg naming a local file")
        << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' "
                      "height='3'><image xlink:href='/etc/hosts' width='4' height='3'/><rect width='4' height='3'/></svg>")
        << false;
    QTest::newRow("svg behind an xml declaration")
        << QByteArray("<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'><rect width='4' height='3'/></svg>")
        << false;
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
    file.close();
    QCOMPARE(!readRasterImage(path).isNull(), shown);
}

QTEST_GUILESS_MAIN(TestRasterImage)
#include "tst_raster_image.moc"
