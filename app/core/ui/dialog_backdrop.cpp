/*
 * Dims the window behind a modal dialog. A filter on the application sees each widget's Show event
 * and, for a suitable dialog, lays a Shade over the parent's window. The Shade then watches that
 * window and the dialog by itself, and goes away when the dialog is hidden or destroyed. Both
 * filters return false, so they observe events without consuming them.
 */
#include "core/ui/dialog_backdrop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace qv {

namespace {

// The shade over the owner window: a child widget, so it needs no translucent window.
class Shade : public QWidget {
public:
    Shade(QWidget* owner, QDialog* dialog)
        : QWidget(owner)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogBackdrop"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(owner->rect());
        owner->installEventFilter(this);
        dialog->installEventFilter(this);
        connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            raise();
        else if (watched == m_dialog && event->type() == QEvent::Hide)
            deleteLater();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 0x66));
    }

private:
    QPointer<QDialog> m_dialog;
};

class BackdropFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Needs a modal top-level dialog with a parent, since the parent's window is what gets
        // dimmed.
        if (!dialog || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal
            || dialog->property("paintsBackdrop").toBool() || !dialog->parentWidget())
            return false;
        QWidget* owner = dialog->parentWidget()->window();
        // A repeated Show must not add a second shade, which would darken the window twice; the
        // forDialog property tells whose shade it is.
        for (const auto* shade : owner->findChildren<Shade*>(Qt::FindDirectChildrenOnly)) {
            if (shade->property("forDialog").value<QObject*>() == dialog)
                return false;
        }
        auto* shade = new Shade(owner, dialog);
        shade->setProperty("forDialog", QVariant::fromValue<QObject*>(dialog));
        return false;
    }
};

} // namespace

void installDialogBackdrop(QApplication& app)
{
    static QPointer<QObject> installed;
    // Further calls do nothing. The QPointer clears itself when the application deletes the
    // filter, so a later application object can get its own.
    if (installed)
        return;
    installed = new BackdropFilter(&app);
    app.installEventFilter(installed);
}

} // namespace qv
