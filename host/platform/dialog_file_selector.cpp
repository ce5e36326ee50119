/*
 * Shows a file dialog without blocking: the coroutine waits for the dialog's finished signal, then
 * reads the choice and disposes of the dialog.
 */
#include "platform/dialog_file_selector.h"

#include <QFileDialog>

#include <qcoro/qcorosignal.h>

namespace qv {

DialogFileSelector::DialogFileSelector(QWidget* window)
    : m_window(window)
{
}

QCoro::Task<std::optional<QString>> DialogFileSelector::chooseFile(QString title, QStringList nameFilters)
{
    auto* dialog = new QFileDialog(m_window, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    // The dialog is a child of the window and can go with it during the wait, so afterwards it is
    // reached only through this guard.
    const QPointer<QFileDialog> guard(dialog);

    auto finished = qCoro(dialog, &QDialog::finished);
    dialog->open();
    const int result = co_await std::move(finished);

    std::optional<QString> chosen;
    if (guard) {
        const QStringList files = guard->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen = files.constFirst();
        guard->deleteLater();
    }
    co_return chosen;
}

} // namespace qv
