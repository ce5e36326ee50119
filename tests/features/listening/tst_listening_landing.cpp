// The listening landing's arrangement of its two cards by width.
#include "core/theme/app_theme.h"
#include "features/listening/screens/listening_landing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace qv;

// The tests build a real landing and measure its children, so the file runs under QTEST_MAIN,
// which provides the QApplication that widgets need.
class ListeningLandingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the geometry below is measured with the theme already
    // applied.
    void initTestCase() { AppTheme::apply(*qApp); }

    void arrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<bool>("centred");
        QTest::newRow("1000: wide") << 1000 << true << true;
        QTest::newRow("600: medium, W - 40 = 560") << 600 << true << false;
        QTest::newRow("560: narrow, W - 40 = 520") << 560 << false << false;
    }
    void arrangement()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(bool, centred);
        ListeningLanding landing;
        landing.resize(width, 900);
        landing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&landing));
        // Keeps the event loop running for a moment, so layout work still queued after the window
        // is exposed can finish before geometry is read.
        QTest::qWait(20);
        // The lookup goes by object name and type. Renaming a card or the headline, or changing
        // its base class, gives null here and fails the QVERIFY below.
        auto* radio = landing.findChild<QAbstractButton*>(QStringLiteral("radioCard"));
        auto* player = landing.findChild<QAbstractButton*>(QStringLiteral("playerCard"));
        auto* headline = landing.findChild<QLabel*>(QStringLiteral("landingHeadline"));
        QVERIFY(radio && player && headline);
        QCOMPARE(radio->text(), QStringLiteral("广播"));
        QCOMPARE(player->text(), QStringLiteral("播放器"));
        // geometry() is relative to the parent widget. That is enough to compare the cards with
        // each other, while distances to the landing's edges go through mapTo().
        const QRect r = radio->geometry();
        const QRect p = player->geometry();
        if (sideBySide) {
            QCOMPARE(r.top(), p.top());
            QCOMPARE(r.height(), p.height());
            QCOMPARE(r.width(), p.width());
            // QRect::right() is left + width - 1, so cards that touch without overlapping still
            // pass.
            QVERIFY(r.right() < p.left());
        } else {
            QCOMPARE(r.left(), p.left());
            QVERIFY(r.bottom() < p.top());
            // An odd height cannot be halved evenly: 601 pixels split into 300 and 301, hence the
            // tolerance of one pixel.
            QVERIFY(qAbs(r.height() - p.height()) <= 1);
        }
        const int headlineTop = headline->mapTo(&landing, QPoint()).y();
        if (centred) {
            QVERIFY(r.height() >= 340);
            // Content centred vertically: as much space above the headline as below the cards.
            const int below = landing.height() - radio->mapTo(&landing, QPoint(0, r.height())).y();
            QVERIFY2(qAbs(headlineTop - below) <= 4, qPrintable(QStringLiteral("%1 vs %2").arg(headlineTop).arg(below)));
        } else {
            // From the top, the cards taking the rest of the height.
            QVERIFY2(headlineTop <= 40, qPrintable(QString::number(headlineTop)));
            // The player card serves for both remaining rows: side by side it shares its bottom
            // edge with the radio card, and stacked it is the lower one.
            QVERIFY(landing.height() - player->mapTo(&landing, QPoint(0, p.height())).y() <= 24);
        }
    }

    void arrangementThresholds()
    {
        // Both sides of each boundary are pinned: 900 is the smallest wide width and 580 the
        // smallest medium one.
        QCOMPARE(ListeningLanding::arrangementFor(900), ListeningLanding::Arrangement::wide);
        QCOMPARE(ListeningLanding::arrangementFor(899), ListeningLanding::Arrangement::medium);
        QCOMPARE(ListeningLanding::arrangementFor(580), ListeningLanding::Arrangement::medium);
        QCOMPARE(ListeningLanding::arrangementFor(579), ListeningLanding::Arrangement::narrow);
    }
};

QTEST_MAIN(ListeningLandingTest)
#include "tst_listening_landing.moc"
