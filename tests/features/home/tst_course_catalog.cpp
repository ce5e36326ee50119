// The course catalogue's reading of its reply and the width of its cards.
#include "core/json.h"
#include "features/home/models/course_catalog.h"

#include <QtTest>

using namespace qv;

class CourseCatalogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cardWidth_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("width");
        // The rows at 900 and 899 sit on both sides of a change of layout: one unit less takes the
        // card from 268 down to 174. The widest case stops at 330, and the narrowest still fits
        // two cards of 142.
        QTest::newRow("1200: clamped") << 1200.0 << 330.0;
        QTest::newRow("900: a third") << 900.0 << 268.0;
        QTest::newRow("899: four, clamped") << 899.0 << 174.0;
        QTest::newRow("500: two, clamped") << 500.0 << 174.0;
        QTest::newRow("300: raised to two") << 300.0 << 142.0;
    }

    void cardWidth()
    {
        QFETCH(double, available);
        QFETCH(double, width);
        QCOMPARE(courseCatalog::cardWidth(available), width);
    }

    void readsOnlyWhatItMayUse()
    {
        // Each field has a wrong type somewhere: the notice is the text "true" and not a boolean,
        // and the current course is a text. In the list the plain text is dropped, but the object
        // without a name still counts, which gives two courses.
        const Json catalog = {{"locationNotice", "true"},
                              {"current", "none"},
                              {"courses", {"a text", {{"_id", 1}, {"name", "德语"}}, {{"_id", "x"}}}}};
        QVERIFY(!courseCatalog::showsLocationNotice(catalog));
        QVERIFY(!courseCatalog::currentCourse(catalog));
        QCOMPARE(courseCatalog::courses(catalog).size(), 2);
        QVERIFY(courseCatalog::showsLocationNotice({{"locationNotice", true}}));
        QVERIFY(courseCatalog::courses({{"courses", nullptr}}).isEmpty());
    }
};

// Only plain functions are tested, so no application object is needed.
QTEST_APPLESS_MAIN(CourseCatalogTest)
#include "tst_course_catalog.moc"
