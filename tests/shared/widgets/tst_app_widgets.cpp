/*
 * Draws the logo, the icons and the page background into images and inspects their pixels, so no
 * stored reference pictures are needed. Icons are checked in two ways: by colour, pixel by pixel,
 * and by comparing what a QIcon delivers with a direct AppIcons::pixmap call for the same size and
 * ratio. Qt Test runs each function ending in `_data` first and then repeats its test once per
 * row. The cases share no state and can run in any order.
 */
#include "core/theme/app_icons.h"
#include "shared/widgets/app_background.h"
#include "shared/widgets/app_logo.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

#include <cmath>

using namespace qv;

namespace {

// One pixel with any opacity is enough, even a faint edge; an empty image gives false. The result
// means something only if the image was transparent before drawing.
bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class AppWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void logoFitsTheWidth()
    {
        AppLogo logo(180);
        QCOMPARE(logo.accessibleName(), QStringLiteral("Quillavern"));
        // The picture is wider than high; a missing picture would come out square.
        QCOMPARE(logo.sizeHint().width(), 180);
        QCOMPARE(logo.sizeHint().height(), 50);
        logo.resize(logo.sizeHint());
        QImage image(logo.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which hasInk could mistake for a drawing.
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves out the widget's background, whose
        // opaque fill would satisfy hasInk even with no logo drawn.
        logo.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(hasInk(image));
    }

    void theMarkAloneIsSquareAndDrawn()
    {
        // Beside a page title the bar shows the mark without the wordmark.
        AppLogo mark(32, nullptr, AppLogo::Kind::mark);
        QCOMPARE(mark.sizeHint(), QSize(32, 32));
        mark.resize(mark.sizeHint());
        QImage image(mark.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The mark's tile fills the square up to its rounded corners.
        QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
        // Two pixels below the middle of the top edge: far from the corners, yet close enough to
        // the edge to catch a tile drawn too small.
        QCOMPARE(qAlpha(image.pixel(16, 2)), 255);
    }

    void everyIconIsDrawnInItsColour_data()
    {
        QTest::addColumn<int>("icon");
        // Values are taken as running from 0 without gaps, so a new icon is covered only while
        // `close` stays the last one.
        for (int i = 0; i <= int(AppIcon::close); ++i)
            QTest::addRow("icon %d", i) << i;
    }

    void everyIconIsDrawnInItsColour()
    {
        QFETCH(int, icon);
        const QColor colour(0x12, 0x80, 0x40);
        const QImage image = AppIcons::pixmap(AppIcon(icon), colour, 24).toImage();
        QVERIFY(hasInk(image));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Smoothed edges are partly transparent, and their colour can shift by rounding,
                // so only fully opaque pixels are compared.
                if (pixel.alpha() == 255)
                    QCOMPARE(pixel.rgb(), colour.rgb());
            }
        }
    }

    // An icon is drawn for the size and screen it is shown at (not a nearby size scaled), faded
    // when disabled, and a second request of the same size gets the same picture.
    void iconsAreDrawnAtTheSizeAsked_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("16 px") << 16 << 1.0;
        QTest::newRow("20 px, between the usual sizes") << 20 << 1.0;
        QTest::newRow("20 px on a dense screen") << 20 << 2.0;
        QTest::newRow("37 px at 150 %") << 37 << 1.5;
        QTest::newRow("200 px, larger than any kept size") << 200 << 1.0;
    }

    void iconsAreDrawnAtTheSizeAsked()
    {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        const QColor colour(0x12, 0x80, 0x40);
        const QIcon icon = AppIcons::icon(AppIcon::add, colour);
        // Device pixels: 20 at ratio 2.0 gives 40, and 37 at 1.5 gives 55.5, rounded to 56.
        const int device = int(std::lround(size * ratio));
        const QPixmap shown = icon.pixmap(QSize(size, size), ratio);
        QCOMPARE(shown.size(), QSize(device, device));
        // QImage equality includes the pixel format, hence the conversion. The match is exact, so
        // a picture scaled from another size would fail.
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 AppIcons::pixmap(AppIcon::add, colour, size, ratio).toImage());
        QColor faded = colour;
        // Disabled means the same drawing at 38 % opacity, an alpha of about 97 of 255, and not a
        // greyed version.
        faded.setAlphaF(0.38f);
        QCOMPARE(icon.pixmap(QSize(size, size), ratio, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 AppIcons::pixmap(AppIcon::add, faded, size, ratio).toImage());
        // Equal cache keys mean the same pixmap data, not just equal pixels, even after the
        // disabled picture was requested in between.
        QCOMPARE(icon.pixmap(QSize(size, size), ratio).cacheKey(), shown.cacheKey());
        // A box of 20 by 40 yields 20 by 20: the shorter side decides and the icon stays square.
        QCOMPARE(icon.actualSize(QSize(size, size * 2)), QSize(size, size));
    }

    void backgroundRunsFromBottomLeftToTopRight()
    {
        auto* child = new QLabel(QStringLiteral("page"));
        AppBackground background(child);
        QCOMPARE(background.child(), child);
        // As its Qt parent, the background deletes the label, which therefore has to be on the
        // heap.
        QCOMPARE(child->parentWidget(), &background);
        background.resize(200, 200);
        QImage image(background.size(), QImage::Format_ARGB32);
        // Without DrawChildren the label stays out of the image, leaving only the gradient to
        // sample.
        background.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // y grows downwards, so (0, 199) is the bottom left corner and (199, 0) the top right,
        // where the two end colours must appear exactly.
        QCOMPARE(image.pixelColor(0, 199).rgb(), QColor(0xFFF1F8FA).rgb());
        QCOMPARE(image.pixelColor(199, 0).rgb(), QColor(0xFFDFF5F4).rgb());
    }
};

QTEST_MAIN(AppWidgetsTest)
#include "tst_app_widgets.moc"
