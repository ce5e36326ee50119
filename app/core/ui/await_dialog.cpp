#include "core/ui/await_dialog.h"

#include "core/async.h"
#include "core/routing/router.h"

namespace qv {

QCoro::Task<int> awaitDialog(QPointer<QWidget> page, std::unique_ptr<QDialog> dialog)
{
    if (!page)
        co_return QDialog::Rejected;
    QDialog* shown = nullptr;
    if (Router* router = Router::of(page)) {
        shown = router->openDialog(std::move(dialog));
    } else {
        shown = dialog.release();
        shown->setParent(page->window(), shown->windowFlags() | Qt::Dialog);
        QObject::connect(shown, &QDialog::finished, shown, &QObject::deleteLater);
        shown->open();
    }
    auto result = std::make_shared<int>(QDialog::Rejected);
    auto done = std::make_shared<detail::Completion>();
    QObject::connect(shown, &QDialog::finished, done.get(), [result, done](int code) {
        *result = code;
        done->finish();
    });
    QObject::connect(shown, &QObject::destroyed, done.get(), [done] { done->finish(); });
    co_await detail::awaitCompletion(done);
    co_return *result;
}

} // namespace qv
