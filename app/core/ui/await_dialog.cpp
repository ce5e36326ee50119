/*
 * Opens a dialog and turns its end into a result that a coroutine can await. Ownership moves out
 * of the unique_ptr when the dialog opens; from then on the waiting code holds only a QPointer,
 * because the dialog may vanish at any time.
 */
#include "core/ui/await_dialog.h"

#include "core/async.h"
#include "core/routing/router.h"
#include "core/ui/dialog_barrier.h"

namespace qv {

QDialog* openDialogOver(QWidget* page, std::unique_ptr<QDialog> dialog)
{
    if (!dialog)
        return nullptr;
    if (Router* router = Router::of(page))
        return router->openDialog(std::move(dialog));
    QDialog* shown = dialog.release();
    // Setting a new parent would otherwise reset the window flags, and the dialog would become an
    // embedded child widget.
    if (page)
        shown->setParent(page->window(), shown->windowFlags() | Qt::Dialog);
    QObject::connect(shown, &QDialog::finished, shown, &QObject::deleteLater);
    openDialog(shown);
    return shown;
}

QCoro::Task<int> dialogFinished(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return int(QDialog::Rejected);
    auto result = std::make_shared<int>(QDialog::Rejected);
    auto done = std::make_shared<detail::Completion>();
    QObject::connect(dialog.data(), &QDialog::finished, done.get(), [result, done](int code) {
        *result = code;
        done->finish();
    });
    // Destruction without finished() also wakes the waiter; the result then still holds its
    // initial Rejected.
    QObject::connect(dialog.data(), &QObject::destroyed, done.get(), [done] { done->finish(); });
    co_await detail::awaitCompletion(done);
    co_return *result;
}

QCoro::Task<int> awaitDialog(QPointer<QWidget> page, std::unique_ptr<QDialog> dialog)
{
    if (!page)
        co_return int(QDialog::Rejected);
    QPointer<QDialog> shown = openDialogOver(page, std::move(dialog));
    const int result = co_await dialogFinished(shown);
    co_return result;
}

} // namespace qv
