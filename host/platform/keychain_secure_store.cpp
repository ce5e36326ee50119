#include "platform/keychain_secure_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>
#include <stdexcept>

namespace qv {

namespace {

// Jobs finish from a queued signal on the keychain's thread; deleteLater keeps a job alive until
// its emission is over, and deletes it on that thread.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <class J> using JobPtr = std::unique_ptr<J, DeleteLater>;

template <class J> JobPtr<J> makeJob(const QString& service, const QString& key)
{
    JobPtr<J> job(new J(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// The keychain's own thread. The jobs run there, so that their exchanges with the keychain
// service go on while the GUI thread is busy (the first frame is made while the stored token is
// read); each caller resumes on its own thread. It ends with the application.
QThread* g_keychainThread = nullptr;

void endKeychainThread()
{
    if (!g_keychainThread)
        return;
    g_keychainThread->quit();
    g_keychainThread->wait();
    delete g_keychainThread;
    g_keychainThread = nullptr;
}

QThread* keychainThread()
{
    if (!g_keychainThread) {
        g_keychainThread = new QThread;
        g_keychainThread->setObjectName(QStringLiteral("keychain"));
        g_keychainThread->start();
        qAddPostRoutine(endKeychainThread);
    }
    return g_keychainThread;
}

// Hands a job's end to the thread that waits for it.
class JobEnd : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void reached();
};

// Starts the job on the keychain's thread and resumes here when it has finished.
QCoro::Task<void> run(QKeychain::Job* job)
{
    JobEnd end;
    QObject::connect(job, &QKeychain::Job::finished, &end, [&end] { Q_EMIT end.reached(); });
    auto reached = qCoro(&end, &JobEnd::reached);
    job->moveToThread(keychainThread());
    QMetaObject::invokeMethod(job, [job] { job->start(); }, Qt::QueuedConnection);
    co_await std::move(reached);
}

const char* reason(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return "no error";
    case QKeychain::EntryNotFound:
        return "entry not found";
    case QKeychain::CouldNotDeleteEntry:
        return "the entry could not be deleted";
    case QKeychain::AccessDeniedByUser:
        return "access denied by the user";
    case QKeychain::AccessDenied:
        return "access denied";
    case QKeychain::NoBackendAvailable:
        return "no keychain available";
    case QKeychain::NotImplemented:
        return "not supported here";
    case QKeychain::OtherError:
        break;
    }
    return "keychain error";
}

[[noreturn]] void fail(const char* operation, const QKeychain::Job& job)
{
    // The backend's text names the failure, never the value; it goes to the debug console only.
    qWarning().noquote() << QStringLiteral("Keychain: %1 of \"%2\" failed: %3")
                                .arg(QLatin1String(operation), job.key(), job.errorString());
    throw std::runtime_error(std::string("keychain ") + operation + " failed: " + reason(job.error()));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        fail("read", *job);
    }
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail("write", *job);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("delete", *job);
}

} // namespace qv

#include "keychain_secure_store.moc"
