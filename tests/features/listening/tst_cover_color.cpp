// The page colour from a cover: the frame's most frequent colour family, tinted; and the palette
// that caches it per address and drops late results.
#include "features/listening/controllers/cover_palette.h"
#include "features/listening/models/cover_color.h"
#include "support/fake_service.h"
#include "support/test_ground.h"
#include "support/png_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// A one-coloured square image. The cases that paint into it use coordinates for the default side
// of 32, and the format has an alpha channel so that a transparent cover can be made the same way.
QImage filled(const QColor& color, int side = 32)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray png(const QImage& image)
{
    return pngBytes(image);
}

} // namespace

// Tests the colour in two stages: the pure functions from image to tinted colour, by a table of
// small drawn covers, and then CoverPalette, which fetches covers and applies the result. The
// palette cases use the fake service's delays and request counts to show what was cached, dropped
// or never asked for.
class CoverColorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameColor_data()
    {
        QTest::addColumn<QImage>("cover");
        QTest::addColumn<QColor>("expected");
        // The tint keeps the hue but brings strong colours to one moderate level: pure red and
        // pure blue both end with 147 in their own channel and 52 in the others. White and grey
        // have no hue and both become 99, 99, 99.
        QTest::newRow("pure red") << filled(QColor(255, 0, 0)) << QColor(147, 52, 52);
        QTest::newRow("pure blue, larger") << filled(QColor(0, 0, 255), 300) << QColor(52, 52, 147);
        QTest::newRow("white") << filled(Qt::white) << QColor(99, 99, 99);
        QTest::newRow("grey") << filled(QColor(128, 128, 128)) << QColor(99, 99, 99);

        // Rows 0 to 15 stay red and rows 16 to 31 turn blue, so both colours have equal shares and
        // the tie rule decides.
        QImage halves = filled(QColor(255, 0, 0));
        {
            // The inner block ends the painter before the image is copied into the table.
            QPainter painter(&halves);
            painter.fillRect(0, 16, 32, 16, QColor(0, 0, 255));
        }
        QTest::newRow("equal halves: the upper wins") << halves << QColor(147, 52, 52);

        QImage hole(32, 32, QImage::Format_ARGB32);
        hole.fill(Qt::transparent);
        {
            QPainter painter(&hole);
            // Fills pixels 5 to 26 both ways and leaves a transparent rim of five pixels. The red
            // centre must not count, so the default colour is the result.
            painter.fillRect(5, 5, 22, 22, QColor(255, 0, 0));
        }
        QTest::newRow("transparent frame") << hole << QColor(defaultCoverColor);

        // 70 % of the frame blue, 30 % red, whatever the centre.
        QImage mostly = filled(QColor(0, 0, 255));
        {
            QPainter painter(&mostly);
            painter.fillRect(0, 0, 32, 10, QColor(255, 0, 0));
            // Over the whole image green would win with 484 pixels, against 330 blue and 210 red.
            // Blue is expected, which shows that the centre is left out.
            painter.fillRect(5, 5, 22, 22, QColor(0, 255, 0));
        }
        QTest::newRow("the larger share of the frame") << mostly << QColor(52, 52, 147);
    }

    void frameColor()
    {
        QFETCH(QImage, cover);
        QFETCH(QColor, expected);
        QCOMPARE(coverFrameColor(cover), std::optional<QColor>(expected));
    }

    // An image without pixels gives no value, unlike the transparent frame above, which gives the
    // default colour.
    void nothingToDraw()
    {
        QCOMPARE(coverFrameColor(QImage()), std::nullopt);
    }

    void tint()
    {
        QCOMPARE(playerTint(QColor(255, 0, 0)), QColor(147, 52, 52));
    }

    // A, B, A chosen quickly: only A's colour is applied, and a later visit to A uses the cache.
    void quickChoicesApplyOnlyTheLast()
    {
        resetProcessValues();
        FakeService service;
        // The slower answer for A makes B's arrive while A is already the current choice again.
        // B's result is then late and has to be neither applied nor cached.
        service.on("GET", QStringLiteral("/a.png"), FakeReply::raw(200, png(filled(Qt::red)), "image/png").withDelay(150ms));
        service.on("GET", QStringLiteral("/b.png"), FakeReply::raw(200, png(filled(Qt::blue)), "image/png").withDelay(50ms));
        const QString a = service.url(QStringLiteral("/a.png")).toString();
        const QString b = service.url(QStringLiteral("/b.png")).toString();

        CoverPalette palette;
        QSignalSpy colors(&palette, &CoverPalette::colorChanged);
        palette.start(a, std::nullopt, true, QColor(defaultCoverColor));
        palette.start(b, std::nullopt, true, QColor(defaultCoverColor));
        palette.start(a, std::nullopt, true, QColor(defaultCoverColor));
        QTRY_VERIFY(palette.cached(a));
        QTest::qWait(300); // every late answer has come
        QCOMPARE(palette.color(), QColor(147, 52, 52));
        QCOMPARE(colors.size(), 1);
        QVERIFY(!palette.cached(b));
        // The two early starts of A may have sent one request or two. The number is noted so that
        // the later visit can be shown to add none.
        const int asked = service.count("GET", QStringLiteral("/a.png"));

        palette.start(b, std::nullopt, true, QColor(defaultCoverColor));
        QTRY_COMPARE(palette.color(), QColor(52, 52, 147));
        palette.start(a, std::nullopt, true, QColor(defaultCoverColor));
        QCOMPARE(palette.color(), QColor(147, 52, 52)); // at once, from the cache
        QCOMPARE(service.count("GET", QStringLiteral("/a.png")), asked);
    }

    void withoutCoverOrOffline()
    {
        resetProcessValues();
        FakeService service;
        service.on("GET", QStringLiteral("/broken.png"), FakeReply::raw(200, "not a picture", "image/png"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(filled(Qt::blue).save(file, "PNG"));

        // The arguments of start() are the cover's address, a downloaded file if there is one,
        // whether the device is online, and the colour for an empty address.
        CoverPalette palette;
        // Offline with a downloaded cover: its file, no request.
        palette.start(QStringLiteral("https://cdn.example/c.png"), file, false, QColor(defaultCoverColor));
        QTRY_COMPARE(palette.color(), QColor(52, 52, 147));
        // Offline without one: the default colour.
        palette.start(QStringLiteral("https://cdn.example/d.png"), std::nullopt, false, QColor(defaultCoverColor));
        QCOMPARE(palette.color(), QColor(defaultCoverColor));
        // An empty address: the colour given for it.
        palette.start({}, std::nullopt, true, QColor(1, 2, 3));
        QCOMPARE(palette.color(), QColor(1, 2, 3));
        palette.start(QStringLiteral("https://cdn.example/e.png"), file, false, QColor(defaultCoverColor));
        QTRY_COMPARE(palette.color(), QColor(52, 52, 147));
        // An address from a reply never reads a local file.
        palette.start(QUrl::fromLocalFile(file).toString(), std::nullopt, true, QColor(1, 2, 3));
        QTRY_COMPARE(palette.color(), QColor(defaultCoverColor));
        QVERIFY(!palette.cached(QUrl::fromLocalFile(file).toString()));
        // A cover that does not decode: the default, not cached.
        const QString broken = service.url(QStringLiteral("/broken.png")).toString();
        // Moves the colour away from the default first. Without this step the check below would
        // already hold from the previous case and prove nothing.
        palette.start({}, std::nullopt, true, QColor(1, 2, 3));
        palette.start(broken, std::nullopt, true, QColor(1, 2, 3));
        QTRY_COMPARE(palette.color(), QColor(defaultCoverColor));
        QVERIFY(!palette.cached(broken));
        // Of the starts above, the broken picture is the one that reached the fake service.
        QCOMPARE(service.requests().size(), 1);
    }
};

// Each function with the suffix _data fills the table for the test of the same name, which then
// runs once per row.
QTEST_MAIN(CoverColorTest)
#include "tst_cover_color.moc"
