// A wheel turn over a slider moves it only while it has the focus; otherwise the wheel is left
// for the page under it. Scroll bars always take the wheel.
#include "core/ui/slider_wheel_guard.h"

#include <QApplication>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest>

using namespace qv;

namespace {

// Sends one notch of the wheel, downwards, to the middle of `widget`; true when it was taken.
bool turnWheel(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

} // namespace

class SliderWheelGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installSliderWheelGuard(*qobject_cast<QApplication*>(qApp)); }

    void wheel_data()
    {
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("moves");
        QTest::newRow("slider without focus") << false << false << false;
        QTest::newRow("slider with focus") << false << true << true;
        QTest::newRow("scroll bar without focus") << true << false << true;
    }

    void wheel()
    {
        QFETCH(bool, scrollBar);
        QFETCH(bool, focused);
        QFETCH(bool, moves);
        QWidget page;
        QAbstractSlider* slider = scrollBar ? static_cast<QAbstractSlider*>(new QScrollBar(Qt::Horizontal, &page))
                                            : new QSlider(Qt::Horizontal, &page);
        slider->setRange(0, 100);
        slider->setValue(50);
        slider->setGeometry(10, 10, 200, 24);
        page.resize(240, 60);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // The window hands its first control the focus when it is activated.
        if (focused)
            slider->setFocus();
        else
            slider->clearFocus();
        QTRY_COMPARE(slider->hasFocus(), focused);
        const bool taken = turnWheel(slider);
        QCOMPARE(slider->value() != 50, moves);
        QCOMPARE(taken, moves);
        // A wheel over a slider never takes the focus for it.
        QCOMPARE(slider->hasFocus(), focused);
    }
};

QTEST_MAIN(SliderWheelGuardTest)
#include "tst_slider_wheel_guard.moc"
