#pragma once

#include "core/json.h"
#include "core/serial_chain.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class HttpClient;

// The persistent outbox of card results of one user and one session token. A result is written to
// the secure store before it counts as queued, then sent in order, one at a time, with the same
// operation id on every attempt, until the service confirms it.
class StudySaveQueue : public QObject, public std::enable_shared_from_this<StudySaveQueue> {
    Q_OBJECT
public:
    using IsCurrent = std::function<bool()>;

    // Use `create`: the queue's coroutines keep it alive through shared ownership.
    static std::shared_ptr<StudySaveQueue> create(IsCurrent isCurrent, QString token, QString userId);
    ~StudySaveQueue() override;

    // The secure-store key of a user's outbox at the configured service address.
    static QString storageKey(const QString& userId);
    // Where an undecodable stored outbox is kept (never deleted) so that study can go on.
    static QString quarantineKey(const QString& userId);

    // The entries of a stored outbox that still read; `intact` is false when anything was damaged.
    struct StoredOutbox {
        std::vector<Json> entries;
        bool intact = true;
    };
    static StoredOutbox decodeStored(const QString& stored);

    // Loads the stored outbox once and starts sending.
    QCoro::Task<void> start();
    // Queues a new-card result; the result is its operation id.
    QCoro::Task<QString> enqueue(QString cardId, QString moduleElementId, QString taskId,
                                 QString action = QStringLiteral("learned"));
    QCoro::Task<void> enqueueReview(QString action, QString cardId, QString expectedDate, QString taskId);
    // True only when the queue is active and empty when it returns (waits up to the flush time).
    QCoro::Task<bool> flush();
    // Ends a back-off wait at once.
    void resumeAfterNetworkRecovery();
    // Clears a stop reason and the back-off, and sends again.
    void retry();
    // Ends the queue for good, after the send in flight and the last write.
    QCoro::Task<void> close();

    const QString& userId() const { return m_userId; }
    const QString& token() const { return m_token; }
    const std::vector<Json>& pending() const { return m_pending; }
    int pendingCount() const { return int(m_pending.size()); }
    int failures() const { return m_failures; }
    bool hasRetryTimer() const { return m_retryTimer.isActive(); }
    const std::optional<QString>& error() const { return m_error; }
    bool isLoaded() const { return m_loaded; }
    bool isClosed() const { return m_closed; }
    bool isDraining() const { return m_draining; }
    // Not closed, and still the queue of the running session.
    bool isActive() const;

Q_SIGNALS:
    // Any change of what the queue holds or of its sending state (pending, failures, timer, error).
    void changed();

private:
    StudySaveQueue(IsCurrent isCurrent, QString token, QString userId);

    QCoro::Task<void> load();
    // Stores `entries` as the outbox; the removals made before it started count as stored.
    QCoro::Task<void> write(std::vector<Json> entries);
    // Drops a confirmed entry; its removal is stored with the next write.
    void removeConfirmed(const QString& operationId);
    bool hasUnstoredRemovals() const { return m_removals != m_storedRemovals; }
    // Inside a chain step: refuses when the queue is no longer active, and loads it.
    QCoro::Task<void> loadForEnqueue();
    // Inside a chain step: stores the outbox with `entry` appended, then sends.
    QCoro::Task<void> append(Json entry);
    void kick();
    void backoff();

    static QCoro::Task<void> startStep(std::shared_ptr<StudySaveQueue> self);
    static QCoro::Task<QString> enqueueStep(std::shared_ptr<StudySaveQueue> self, QString cardId,
                                            QString moduleElementId, QString taskId, QString action);
    static QCoro::Task<void> enqueueReviewStep(std::shared_ptr<StudySaveQueue> self, QString action, QString cardId,
                                               QString expectedDate, QString taskId);
    // Stores the outbox once for every removal made since the last write.
    static QCoro::Task<void> storeRemovalsStep(std::shared_ptr<StudySaveQueue> self);
    static QCoro::Task<void> storeRemovals(std::shared_ptr<StudySaveQueue> self);
    static QCoro::Task<void> drain(std::shared_ptr<StudySaveQueue> self);
    static QCoro::Task<bool> flushTask(std::shared_ptr<StudySaveQueue> self);
    static QCoro::Task<void> closeTask(std::shared_ptr<StudySaveQueue> self);

    IsCurrent m_isCurrent;
    QString m_userId;
    QString m_token;
    std::unique_ptr<HttpClient> m_client;
    std::vector<Json> m_pending;
    SerialChain m_chain;
    QTimer m_retryTimer;
    int m_failures = 0;
    // Confirmed entries removed so far, and how many of those removals the store holds.
    quint64 m_removals = 0;
    quint64 m_storedRemovals = 0;
    QElapsedTimer m_sinceWrite;
    std::optional<QString> m_error;
    bool m_loaded = false;
    bool m_draining = false;
    bool m_closed = false;
};

// A fresh operation id: `bytes` bytes from the secure random source as lower-case hexadecimal.
QString newOperationId(int bytes);

} // namespace qv
