#include "core/ui/slider_wheel_guard.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace qv {

namespace {

class SliderWheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto* slider = qobject_cast<QAbstractSlider*>(watched);
        if (!slider || qobject_cast<QScrollBar*>(slider) || slider->hasFocus())
            return false;
        // Handled here and left unaccepted: the application hands the wheel to the parents, up
        // to the scroll area of the page.
        event->ignore();
        return true;
    }
};

} // namespace

void installSliderWheelGuard(QApplication& app)
{
    static QPointer<QObject> installed;
    if (installed)
        return;
    installed = new SliderWheelGuard(&app);
    app.installEventFilter(installed);
}

} // namespace qv
