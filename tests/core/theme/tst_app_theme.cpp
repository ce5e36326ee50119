// The app's theme where its faults show in pixels: emoji drawn from a colour font, and scroll-bar
// thumbs that stand out from their tracks in the light and the dark looks.
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

using namespace qv;

namespace {

int luminance(QColor colour)
{
    return (colour.red() * 299 + colour.green() * 587 + colour.blue() * 114) / 1000;
}

} // namespace

class AppThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp); }

    void emojiFamilyComesAfterTheChineseOnes()
    {
        const QStringList families = AppTheme::fontFamilies();
        const auto cjk = families.indexOf(QStringLiteral("Noto Sans CJK SC"));
        const auto emoji = families.indexOf(QStringLiteral("Noto Color Emoji"));
        QVERIFY(cjk >= 0);
        QVERIFY2(emoji > cjk, "Chinese text must not be drawn from the emoji font");
    }

    void emojiAreDrawnInColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("flexed biceps") << QStringLiteral("💪");
        QTest::newRow("pensive face") << QStringLiteral("😔");
        QTest::newRow("brain") << QStringLiteral("🧠");
    }

    void emojiAreDrawnInColour()
    {
        QFETCH(QString, text);
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"))
                     || QFontDatabase::families().contains(QStringLiteral("Apple Color Emoji")),
                 "no colour emoji font: scripts/setup installs fonts-noto-color-emoji");
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QFont font = AppTheme::font();
            font.setPixelSize(40);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, text);
        }
        // A missing glyph is a grey box or an outline: no pixel with colour in it.
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).hsvSaturation() > 100)
                    ++coloured;
            }
        }
        QVERIFY2(coloured > 50, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
    }

    void scrollBarThumbStandsOutFromItsTrack_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void scrollBarThumbStandsOutFromItsTrack()
    {
        QFETCH(bool, dark);
        QWidget page;
        setDarkLook(&page, dark);
        auto* bar = new QScrollBar(Qt::Vertical, &page);
        bar->setRange(0, 100);
        bar->setPageStep(10);
        bar->setValue(0);
        page.resize(40, 300);
        bar->setGeometry(0, 0, bar->sizeHint().width(), 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage image = bar->grab().toImage();
        const int x = image.width() / 2;
        // The thumb sits at the top at value 0; the track shows at the bottom.
        const QColor thumb = image.pixelColor(x, image.height() / 20);
        const QColor track = image.pixelColor(x, image.height() - image.height() / 20);
        const int contrast = luminance(thumb) - luminance(track);
        if (dark)
            QVERIFY2(contrast > 40, qPrintable(QStringLiteral("thumb %1, track %2").arg(thumb.name(), track.name())));
        else
            QVERIFY2(contrast < -40, qPrintable(QStringLiteral("thumb %1, track %2").arg(thumb.name(), track.name())));
        // No stock arrows: the thumb starts at the very top.
        QCOMPARE(image.pixelColor(x, 2).name(), image.pixelColor(x, image.height() / 20).name());
    }
};

QTEST_MAIN(AppThemeTest)
#include "tst_app_theme.moc"
