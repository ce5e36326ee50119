#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace qv {

// One running program per user of the machine. The first start holds a lock file and listens on a
// local socket, both in a directory only that user can reach (the user's runtime directory); a later
// start finds the lock held, asks the running program through the socket to bring its window
// forward, and ends. Two programs of one user would otherwise overwrite each other's stored work.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running program (also when no lock can be kept at all);
    // false when another one runs: it has been asked to come forward, and this start should end.
    bool claim();

    // The directory of the lock and the socket ("<runtime directory>/Quillavern", owner-only).
    static QString directory();

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    bool askRunningInstance(const QString& socketPath) const;

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace qv
