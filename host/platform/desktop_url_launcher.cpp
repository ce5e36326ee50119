#include "platform/desktop_url_launcher.h"

#include <QDebug>
#include <QDesktopServices>
#include <QProcess>

#include <qcoro/qcorosignal.h>

namespace qv {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

namespace {

// Tells, through one public signal, that a launch has ended either way: the program has finished,
// or it never started. (QProcess's own start signals are private ones, whose tag argument a
// coroutine must not take.)
class LaunchEnd : public QObject {
    Q_OBJECT
public:
    explicit LaunchEnd(QProcess* process)
        : QObject(process)
    {
        connect(process, &QProcess::finished, this, [this] { Q_EMIT ended(); });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                Q_EMIT ended();
        });
    }

Q_SIGNALS:
    void ended();
};

} // namespace

#endif

DesktopUrlLauncher::DesktopUrlLauncher(std::chrono::milliseconds patience)
    : m_patience(patience)
{
}

bool DesktopUrlLauncher::isBrowserAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

QCoro::Task<bool> DesktopUrlLauncher::openUrl(QUrl url)
{
    if (!isBrowserAddress(url))
        co_return false;
    // No parent: a browser that xdg-open keeps in the foreground outlives this launch, and even the
    // launcher. The signals below resume this coroutine through queued calls, so the process is
    // deleted only here, once it is looked at no more.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto* end = new LaunchEnd(process);
    process->start();
    // The state is read again after the wait: the process may have moved on meanwhile.
    if (process->state() != QProcess::NotRunning) {
        auto ended = qCoro(end, &LaunchEnd::ended, m_patience);
        co_await std::move(ended);
    }
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    process->deleteLater();
    if (process->error() == QProcess::FailedToStart) {
        qDebug("qv: xdg-open could not be started, so no browser opened");
        co_return false;
    }
    if (process->exitStatus() != QProcess::NormalExit) {
        qDebug("qv: xdg-open ended abnormally, so no browser opened");
        co_return false;
    }
    if (process->exitCode() != 0) {
        qDebug("qv: xdg-open found nothing to open the address with (exit code %d)", process->exitCode());
        co_return false;
    }
    co_return true;
}

#else

QCoro::Task<bool> DesktopUrlLauncher::openUrl(QUrl url)
{
    co_return isBrowserAddress(url) && QDesktopServices::openUrl(url);
}

#endif

} // namespace qv

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "desktop_url_launcher.moc"
#endif
