/*
 * Opens a dialog without blocking and lets a coroutine wait for its end. A router, where there is
 * one to use, takes the dialog over. Otherwise the window becomes its parent and finished
 * schedules its deletion.
 */
#include "core/ui/modal_dialog.h"

#include "core/async.h"
#include "core/routing/router.h"

namespace qv {

QDialog* openModalDialog(QWidget* page, std::unique_ptr<QDialog> dialog)
{
    if (!dialog)
        return nullptr;
    QWidget* window = page ? page->window() : nullptr;
    // Over another dialog it is that dialog's own, so that it blocks it and goes with it.
    if (Router* router = Router::of(page); router && !qobject_cast<QDialog*>(window))
        return router->openDialog(std::move(dialog));
    QDialog* shown = dialog.release();
    // Reparenting without flags would clear them and embed the dialog in the window as a plain
    // child.
    shown->setParent(window, shown->windowFlags() | Qt::Dialog);
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    shown->setWindowModality(Qt::WindowModal);
    QObject::connect(shown, &QDialog::finished, shown, &QObject::deleteLater);
    shown->open();
    return shown;
}

QCoro::Task<int> dialogResult(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return int(QDialog::Rejected);
    // Rejected stands unless finished writes another value, so destruction alone gives that.
    auto result = std::make_shared<int>(QDialog::Rejected);
    auto done = std::make_shared<detail::Completion>();
    QObject::connect(dialog, &QDialog::finished, done.get(), [result, done](int value) {
        *result = value;
        done->finish();
    });
    QObject::connect(dialog, &QObject::destroyed, done.get(), [done] { done->finish(); });
    co_await detail::awaitCompletion(done);
    co_return *result;
}

} // namespace qv
