/*
 * Opens dialogs, and lets a marked one be dismissed by a press beside it. The mark is a property
 * that openDialog reads: unmarked dialogs go to open(), marked ones are shown non-modal above a
 * DialogBarrier. A press on the barrier rejects the dialog, and the dialog's finished signal in
 * turn removes the barrier.
 */
#include "core/ui/dialog_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qv {

namespace {

const char* const pressBesideCloses = "qvPressBesideCloses";

// Covers the window under an open dialog; a press on it rejects the dialog.
class DialogBarrier : public QWidget {
public:
    DialogBarrier(QDialog* dialog, QWidget* window)
        : QWidget(window)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogBarrier"));
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // An ignored press would travel on to the window underneath.
        event->accept();
        if (m_dialog)
            m_dialog->reject();
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

void closeOnPressBeside(QDialog* dialog)
{
    dialog->setProperty(pressBesideCloses, true);
}

void openDialog(QDialog* dialog)
{
    QWidget* owner = dialog->parentWidget();
    // Without a parent there is no window to cover, so even a marked dialog opens the usual way.
    if (!dialog->property(pressBesideCloses).toBool() || !owner) {
        dialog->open();
        return;
    }
    auto* barrier = new DialogBarrier(dialog, owner->window());
    QObject::connect(dialog, &QDialog::finished, barrier, &QObject::deleteLater);
    // Covers a dialog deleted without finishing, which would otherwise leave the window blocked.
    QObject::connect(dialog, &QObject::destroyed, barrier, &QObject::deleteLater);
    // Qt's modality would block the window, and the barrier on it with it.
    dialog->setModal(false);
    dialog->setWindowModality(Qt::NonModal);
    // Clears the result of an earlier showing, as open() does.
    dialog->setResult(0);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace qv
