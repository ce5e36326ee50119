#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/ui/desktop_zoom.h"
#include "core/ui/zoomed_length.h"
#include "support/memory_platform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace qv;

namespace {

const QString key = QString::fromLatin1(DesktopZoom::preferenceKey);

// Sets the zoom without leaving a trace in the preferences.
void setPercent(test::MemoryPlatform& platform, int percent)
{
    platform.preferences->insert(key, QString::number(percent));
    DesktopZoom::restore();
    platform.preferences->remove(key);
}

} // namespace

class TestZoomedLength : public QObject {
    Q_OBJECT

    test::MemoryPlatform m_platform;

private Q_SLOTS:
    void init() { setPercent(m_platform, 100); }

    void lengthsRoundToTheNearestPixel_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("expected");
        QTest::newRow("75 % of 10: a half rounds up") << 75 << 10 << 8;
        QTest::newRow("75 % of 24") << 75 << 24 << 18;
        QTest::newRow("75 % of 1 stays visible") << 75 << 1 << 1;
        QTest::newRow("100 % keeps the length") << 100 << 37 << 37;
        QTest::newRow("130 % of 24: 31.2") << 130 << 24 << 31;
        QTest::newRow("130 % of 5: exactly a half") << 130 << 5 << 7;
        QTest::newRow("130 % of 35: 45.5") << 130 << 35 << 46;
        QTest::newRow("130 % of 0") << 130 << 0 << 0;
        QTest::newRow("200 % of 48") << 200 << 48 << 96;
        QTest::newRow("130 % of -5: halves away from zero") << 130 << -5 << -7;
    }
    void lengthsRoundToTheNearestPixel()
    {
        QFETCH(int, percent);
        QFETCH(int, pixels);
        QFETCH(int, expected);
        QCOMPARE(zoomedAt(pixels, percent), expected);
        setPercent(m_platform, percent);
        QCOMPARE(zoomed(pixels), expected);
        QCOMPARE(zoomed(QSize(pixels, 2 * pixels)), QSize(expected, zoomedAt(2 * pixels, percent)));
    }

    // A widget takes its zoomed size at once and again at every change, until it is destroyed.
    void aWidgetFollowsTheZoomWhileItLives()
    {
        setPercent(m_platform, 130);
        auto picture = std::make_unique<QLabel>();
        int calls = 0;
        followZoom(picture.get(), [label = picture.get(), &calls] {
            ++calls;
            label->setFixedSize(zoomed(QSize(64, 48)));
        });
        QCOMPARE(picture->size(), QSize(83, 62));

        DesktopZoom::change(+DesktopZoom::step);
        QCOMPARE(picture->size(), QSize(90, 67));
        DesktopZoom::change(0);
        QCOMPARE(picture->size(), QSize(64, 48));
        QCOMPARE(calls, 3);

        // Gone before the next change: the call must not reach the destroyed label.
        picture.reset();
        DesktopZoom::change(+DesktopZoom::step);
        QCOMPARE(calls, 3);
    }

    // A page zoomed after it was built: buttons that set no icon size take the style sheet's,
    // the others and the icon labels their own zoomed sizes, drawn anew at that size.
    void iconsGrowWithThePage_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("75 %") << 75;
        QTest::newRow("130 %") << 130;
        QTest::newRow("200 %") << 200;
    }
    void iconsGrowWithThePage()
    {
        QFETCH(int, percent);
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* plain = new QPushButton(AppIcons::icon(AppIcon::add, Qt::black), QStringLiteral("添加"), &page);
        auto* sized = new QPushButton(AppIcons::icon(AppIcon::add, Qt::black), QString(), &page);
        setZoomedIconSize(sized, 24);
        auto* label = new QLabel(&page);
        setZoomedIcon(label, AppIcon::arrowForward, Qt::black, 20, true);
        for (QWidget* widget : {static_cast<QWidget*>(plain), static_cast<QWidget*>(sized), static_cast<QWidget*>(label)})
            column->addWidget(widget);
        page.setStyleSheet(AppTheme::styleSheet(1.0));
        page.ensurePolished();
        QCOMPARE(plain->iconSize(), QSize(16, 16));

        page.setStyleSheet(AppTheme::styleSheet(percent / 100.0));
        setPercent(m_platform, percent);
        const int side = zoomedAt(20, percent);
        QCOMPARE(plain->iconSize(), QSize(zoomedAt(16, percent), zoomedAt(16, percent)));
        QCOMPARE(sized->iconSize(), QSize(zoomedAt(24, percent), zoomedAt(24, percent)));
        QCOMPARE(label->size(), QSize(side, side));
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
        // Drawn at that size, not a smaller picture blown up: the icon's ink reaches near its edges.
        const QImage drawn = label->pixmap().toImage();
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) > 0)
                    right = std::max(right, x);
        QVERIFY2(right >= side * 3 / 4, qPrintable(QStringLiteral("ink ends at %1 of %2").arg(right).arg(side)));
        // A button icon asked for above the old largest picture comes from a picture at least as large.
        const QSize big = zoomed(QSize(48, 48));
        QCOMPARE(AppIcons::icon(AppIcon::add, Qt::black).actualSize(big), big);
    }
};

QTEST_MAIN(TestZoomedLength)
#include "tst_zoomed_length.moc"
