// Round tick values for the charts' value axes.
#include "core/nice_ticks.h"

#include <QtTest>

#include <cmath>

using namespace qv;

// With a positive top, a row expects the smallest round step that keeps top / interval within
// maxTicks.
class NiceTicksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void steps_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("decimals");
        // The classroom's tops are the largest value times 1.1.
        QTest::newRow("55 minutes") << 55.0 << 5 << 20.0 << 0;
        // A step of 20 would give 110 / 20 = 5.5, over the limit of 5, so the next round step, 50,
        // is expected, with 2.2.
        QTest::newRow("110 cards") << 110.0 << 5 << 50.0 << 0;
        QTest::newRow("exactly five steps of 10") << 50.0 << 5 << 10.0 << 0;
        QTest::newRow("just over five steps of 10") << 50.5 << 5 << 20.0 << 0;
        QTest::newRow("an empty chart (1 × 1.1)") << 1.1 << 5 << 0.5 << 1;
        QTest::newRow("small values") << 0.33 << 5 << 0.1 << 1;
        QTest::newRow("tens of thousands") << 27500.0 << 5 << 10000.0 << 0;
        QTest::newRow("one tick allowed") << 7.0 << 1 << 10.0 << 0;
        // Zero here and NaN below give no scale to work from, so a plain step of 1 is expected,
        // which keeps a division by the interval defined.
        QTest::newRow("no top") << 0.0 << 5 << 1.0 << 0;
        QTest::newRow("not a number") << std::nan("") << 5 << 1.0 << 0;
    }

    void steps()
    {
        QFETCH(double, top);
        QFETCH(int, maxTicks);
        QFETCH(double, interval);
        QFETCH(int, decimals);
        const NiceTicks ticks = niceTicks(top, maxTicks);
        QCOMPARE(ticks.interval, interval);
        QCOMPARE(ticks.decimals, decimals);
        // Zero and NaN both compare false, so their rows skip the bound.
        if (top > 0)
            QVERIFY(top / ticks.interval <= maxTicks + 1e-9);
    }
};

QTEST_MAIN(NiceTicksTest)
#include "tst_nice_ticks.moc"
