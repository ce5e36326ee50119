#include "single_instance.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace qv {

namespace {

const QByteArray kActivate = "activate\n";

// How long a later start keeps trying to reach a program that holds the lock but does not listen
// yet (it may be starting up at this very moment).
constexpr int kReachAttemptsMs = 5000;

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::directory()
{
    // The runtime directory belongs to the user alone (Qt checks that it is theirs and 0700, and
    // otherwise falls back to a private one of its own).
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(base).filePath(QStringLiteral("Quillavern"));
}

bool SingleInstance::claim()
{
    const QString dir = directory();
    // Without a place for the lock the program still runs (alone, as far as anyone can tell).
    if (!QDir().mkpath(dir)) {
        qWarning().noquote() << "Quillavern: cannot create" << dir;
        return true;
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString lockPath = QDir(dir).filePath(QStringLiteral("instance.lock"));
    const QString socketPath = QDir(dir).filePath(QStringLiteral("instance.socket"));

    // A lock left by a program that died is taken over (QLockFile checks whether its owner still runs).
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const bool heldByAnother = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (!heldByAnother) {
            qWarning().noquote() << "Quillavern: cannot take the lock" << lockPath;
            return true;
        }
        if (!askRunningInstance(socketPath))
            qWarning("Quillavern: the running program did not answer; this start ends");
        return false;
    }

    // A socket file left behind by a program that died goes first.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // Still the one program; a later start then just cannot bring this window forward.
        qWarning().noquote() << "Quillavern: cannot listen on" << socketPath << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                socket->disconnectFromServer();
                if (line == kActivate) {
                    qInfo("Quillavern: a second start was sent to this window");
                    Q_EMIT activationRequested();
                }
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningInstance(const QString& socketPath) const
{
    QDeadlineTimer deadline(kReachAttemptsMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(kActivate);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            if (sent)
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace qv
