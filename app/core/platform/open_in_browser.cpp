#include "core/platform/open_in_browser.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/platform/platform.h"

#include <QDebug>
#include <QPointer>

namespace qv {

namespace {

QCoro::Task<void> launch(QUrl url, QPointer<QObject> context, bool answered, std::function<void()> whenNotOpened)
{
    bool opened = false;
    try {
        QCoro::Task<bool> launching = Platform::urlLauncher().openUrl(url);
        opened = co_await std::move(launching);
    } catch (...) {
        qDebug().noquote() << "qv: opening an address in the browser failed:" << describeError(std::current_exception());
    }
    // The one asking may be gone by now (the launcher waits for the browser's helper to finish).
    if (opened || !answered || !context)
        co_return;
    whenNotOpened();
}

} // namespace

void openInBrowser(const QUrl& url, QObject* context, std::function<void()> whenNotOpened)
{
    const bool answered = context && whenNotOpened;
    fireAndForget(launch(url, QPointer<QObject>(context), answered, std::move(whenNotOpened)), "opening an address");
}

} // namespace qv
