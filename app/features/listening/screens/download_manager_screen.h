#pragma once

#include "core/json.h"
#include "core/storage/offline_store.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qv {

class DownloadJob;

// "下载管理": the items of the player's list, or every item of the course kept on the device, with
// their state and size; downloads what is missing, registers local items with the service's
// playlist again and deletes local copies. The work is the account's `DownloadJob`, which goes
// on when the page closes; the page only shows it.
class DownloadManagerScreen : public QWidget {
    Q_OBJECT
public:
    DownloadManagerScreen(OfflineStore store, QString course, QList<Json> items, bool offline,
                          QWidget* parent = nullptr);
    ~DownloadManagerScreen() override;

    DownloadJob& job() const { return *m_job; }
    bool localView() const { return m_localView; }
    void setLocalView(bool on);
    // The rows shown: the player's list or the local items, one per "moduleElement".
    QList<Json> rows() const;
    bool done(const Json& row) const;

    QCoro::Task<void> run(QList<Json> rows, bool remove = false);
    // Asks, then deletes the rows' local copies.
    QCoro::Task<void> clear(QList<Json> rows);
    // Asks, then registers every complete local item with the service's playlist.
    QCoro::Task<void> recover();

private:
    void rebuild();
    QWidget* rowWidget(const Json& row, QWidget* parent);
    bool mayLeave() const;

    OfflineStore m_store;
    QString m_course;
    QList<Json> m_items;
    bool m_offline;
    DownloadJob* m_job;
    bool m_localView = false;

    QPushButton* m_currentChip = nullptr;
    QPushButton* m_localChip = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_sync = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_progressArea = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_back = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace qv
