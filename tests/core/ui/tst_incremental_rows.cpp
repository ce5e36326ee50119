// Rows built a batch per turn of the event loop into a list in a scroll area: order and place,
// rows already shown left alone while later ones join, and stopping.
#include "core/ui/incremental_rows.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <map>

using namespace qv;

namespace {

// A list in a resizable scroll area with a header before the rows and a stretch after them, as
// the pages have it.
struct List {
    QScrollArea area;
    QWidget* list = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(list);
    QLabel* header = new QLabel(QStringLiteral("header"), list);
    IncrementalRows rows{column};

    List()
    {
        column->setSpacing(6);
        column->addWidget(header);
        column->addStretch(1);
        area.setWidgetResizable(true);
        // The width stays the same throughout: a scroll bar that appears would arrange every row again.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(list);
        area.resize(400, 300);
        area.show();
    }
    QList<QLabel*> built() const
    {
        QList<QLabel*> labels;
        for (QLabel* label : list->findChildren<QLabel*>())
            if (label != header)
                labels.append(label);
        std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->property("index").toInt() < b->property("index").toInt(); });
        return labels;
    }
};

// Rows that take a while to make (so that a list takes many batches) and whose height depends on
// their width (wrapped text, of varying length).
QWidget* slowRow(qsizetype index, QWidget* parent)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < 40000) {
    }
    auto* label = new QLabel(QStringLiteral("row %1 ").arg(index).repeated(1 + int(index % 7)), parent);
    label->setWordWrap(true);
    label->setProperty("index", int(index));
    return label;
}

// Counts how often the widgets it watches are resized again.
struct ResizeCounter : QObject {
    std::map<QObject*, int> counts;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A row's first resize, when its group is shown, is not a second arrangement.
        if (event->type() == QEvent::Resize && static_cast<QResizeEvent*>(event)->oldSize().isValid())
            ++counts[watched];
        return false;
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [object, count] : counts)
            sum += count;
        return sum;
    }
};

} // namespace

class IncrementalRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsJoinInOrderAndShownRowsStayPut();
    void stopKeepsTheBuiltRowsAndBuildsNoMore();
};

// Every row ends below the header, in order, at the height its text needs at the list's width;
// the first screenful comes at once, and while the rest join (many groups, many turns), the rows
// already shown are never arranged again.
void IncrementalRowsTest::rowsJoinInOrderAndShownRowsStayPut()
{
    List f;
    constexpr int kCount = 3000;
    f.rows.start(kCount, 1, slowRow);
    QVERIFY(f.rows.isBuilding());
    QVERIFY(f.rows.built() >= 30);
    // Once the first groups have settled at the list's width, nothing arranges their rows again.
    const qsizetype firstBatch = f.rows.built();
    QVERIFY(QTest::qWaitFor([&f, firstBatch] { return f.rows.built() > 2 * firstBatch; }));
    QCoreApplication::processEvents();
    QVERIFY(f.rows.isBuilding());
    ResizeCounter counter;
    const QList<QLabel*> first = f.built();
    for (QLabel* label : first)
        label->installEventFilter(&counter);
    QSignalSpy finished(&f.rows, &IncrementalRows::finished);
    QVERIFY(finished.wait(60000));
    QCoreApplication::processEvents();
    QCOMPARE(counter.total(), 0);

    const QList<QLabel*> labels = f.built();
    QCOMPARE(labels.size(), kCount);
    int y = f.header->mapTo(f.list, QPoint(0, f.header->height())).y();
    for (QLabel* label : labels) {
        const QRect place(label->mapTo(f.list, QPoint(0, 0)), label->size());
        QVERIFY2(place.top() > y, qPrintable(QStringLiteral("row %1 at %2, above %3").arg(label->property("index").toInt()).arg(place.top()).arg(y)));
        QCOMPARE(place.height(), label->heightForWidth(label->width()));
        QCOMPARE(label->width(), labels.first()->width());
        y = place.bottom();
    }
    // The list is as tall as its rows: scrolling reaches the last one.
    QTRY_VERIFY2(f.list->height() > y, qPrintable(QStringLiteral("list %1 tall, last row ends at %2").arg(f.list->height()).arg(y)));
}

void IncrementalRowsTest::stopKeepsTheBuiltRowsAndBuildsNoMore()
{
    List f;
    f.rows.start(3000, 1, slowRow);
    QCoreApplication::processEvents();
    f.rows.stop();
    const int shown = int(f.built().size());
    QVERIFY(shown >= 30 && shown < 3000);
    QTest::qWait(100);
    QCOMPARE(int(f.built().size()), shown);
    QVERIFY(!f.rows.isBuilding());
}

QTEST_MAIN(IncrementalRowsTest)
#include "tst_incremental_rows.moc"
