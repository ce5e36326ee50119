// The classroom's line chart, drawn by the chart module: the objects it makes are freed with it.
#include "features/home/screens/classroom_chart.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace qv;

namespace {

classroom::Chart filledChart()
{
    classroom::Chart chart;
    chart.title = QStringLiteral("理想学习进度%");
    chart.valueCaption = QStringLiteral("%");
    chart.fill = true;
    chart.series = {{QStringLiteral("理想"), QColor(Qt::blue), {{0, 10}, {1, 20}, {2, 30}}},
                    {QStringLiteral("实际"), QColor(Qt::red), {{0, 5}, {1, 25}, {2, 28}}}};
    chart.maxValue = 30;
    chart.maxPosition = 2;
    chart.dates = {QStringLiteral("1月1日"), QStringLiteral("1月2日"), QStringLiteral("1月3日")};
    return chart;
}

// The lines that the chart's area series span, found through the chart in the view's scene.
QList<QPointer<QObject>> areaLines(const QWidget& chart)
{
    QList<QPointer<QObject>> lines;
    for (const QGraphicsView* view : chart.findChildren<QGraphicsView*>()) {
        for (QGraphicsItem* item : view->scene()->items()) {
            const QGraphicsObject* object = item->toGraphicsObject();
            if (!object || !object->inherits("QChart"))
                continue;
            for (QObject* series : object->findChildren<QObject*>()) {
                if (series->inherits("QAreaSeries"))
                    lines.append(series->property("upperSeries").value<QObject*>());
            }
        }
    }
    return lines;
}

} // namespace

class ClassroomChartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFilledAreaIsFreedWithTheChart()
    {
        auto chart = std::make_unique<ClassroomChart>(filledChart());
        // Drawn by the chart module (found beside the App library), not its stand-in.
        QCOMPARE(chart->findChildren<QGraphicsView*>().size(), 1);
        const QList<QPointer<QObject>> lines = areaLines(*chart);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first());
        chart.reset();
        QVERIFY(lines.first().isNull());
    }
};

QTEST_MAIN(ClassroomChartTest)
#include "tst_classroom_chart.moc"
