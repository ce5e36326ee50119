#include "core/theme/app_icons.h"
#include "shared/widgets/app_background.h"
#include "shared/widgets/app_logo.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

using namespace qv;

namespace {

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
        image.fill(Qt::transparent);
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
        QCOMPARE(qAlpha(image.pixel(16, 2)), 255);
    }

    void everyIconIsDrawnInItsColour_data()
    {
        QTest::addColumn<int>("icon");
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
                if (pixel.alpha() == 255)
                    QCOMPARE(pixel.rgb(), colour.rgb());
            }
        }
    }

    void backgroundRunsFromBottomLeftToTopRight()
    {
        auto* child = new QLabel(QStringLiteral("page"));
        AppBackground background(child);
        QCOMPARE(background.child(), child);
        QCOMPARE(child->parentWidget(), &background);
        background.resize(200, 200);
        QImage image(background.size(), QImage::Format_ARGB32);
        background.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QCOMPARE(image.pixelColor(0, 199).rgb(), QColor(0xFFF1F8FA).rgb());
        QCOMPARE(image.pixelColor(199, 0).rgb(), QColor(0xFFDFF5F4).rgb());
    }
};

QTEST_MAIN(AppWidgetsTest)
#include "tst_app_widgets.moc"
