#pragma once

#include "core/json.h"
#include "core/storage/offline_store.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The download work of one account: downloads, re-registrations with the service's playlist or
// deletions, one item at a time, one run at a time. It belongs to the process, not to a page, so
// a run goes on when the download manager closes and a later page of the same account shows it.
// Before every item it compares the signed-in user with the store's owner and ends when they
// differ ("账号已切换，任务停止。").
class DownloadJob : public QObject {
    Q_OBJECT
public:
    // The job of `userId`, made on first use; it lives until the process ends.
    static DownloadJob& of(const QString& userId);

    bool busy() const { return m_busy; }
    bool removing() const { return m_removing; }
    bool stopping() const { return m_stopping; }
    const std::optional<QString>& active() const { return m_active; }
    const std::optional<double>& progress() const { return m_progress; }
    const QString& status() const { return m_status; }

    // Works through `rows` in order: deletes their local copies (`remove`), registers the complete
    // ones with the service (`syncOnly`) or downloads them (a complete one only fetches a missing
    // cover) and registers each complete one. A second run while one is going is ignored.
    QCoro::Task<void> run(OfflineStore store, QString course, QList<Json> rows, bool remove = false,
                          bool syncOnly = false);
    // Puts the item on the service's playlist and keeps the service's normal list in the store.
    static QCoro::Task<void> sync(OfflineStore store, QString course, Json row);
    // Stops after the item in work.
    void cancel();

    // The rows with one entry per "moduleElement": the first keeps its place, the last one's map is used.
    static QList<Json> uniqueRows(const QList<Json>& rows);
    // Every complete item of the course in the store, as its completion marker holds it, sorted
    // by name without case; empty when the signed-in user is not the store's owner.
    static QList<Json> localRows(const OfflineStore& store, const QString& course);

Q_SIGNALS:
    void changed();

private:
    explicit DownloadJob(QString userId);
    QCoro::Task<void> work(OfflineStore store, QString course, Json row, bool remove, bool syncOnly);
    bool stillOwner(const OfflineStore& store) const;
    void setProgress(std::optional<double> share);

    QString m_userId;
    bool m_busy = false;
    bool m_removing = false;
    bool m_stopping = false;
    std::optional<QString> m_active;
    std::optional<double> m_progress;
    QString m_status;
};

} // namespace qv
