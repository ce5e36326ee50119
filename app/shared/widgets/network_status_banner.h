#pragma once

#include "core/network/http_types.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace qv {

class HttpClient;

// Stands around the pages and tells whether the service can be reached. While the application is
// in the foreground it probes the service (at most once per probe spacing, each probe cut off after
// the probe time-out, with a client of its own that carries no session). After a while without the
// service it shows a strip above the pages, later with a button to reconnect at once; when a probe
// reaches the service again after an outage it emits `onRecovered`.
class NetworkStatusBanner : public QWidget {
    Q_OBJECT
public:
    explicit NetworkStatusBanner(QWidget* child = nullptr, QWidget* parent = nullptr);
    ~NetworkStatusBanner() override;

    // Puts `child` below the strip (a previous child is deleted).
    void setChild(QWidget* child);
    QWidget* child() const;

Q_SIGNALS:
    // A probe reached the service after an outage.
    void onRecovered();

private:
    void applicationStateChanged(Qt::ApplicationState state);
    void resume();
    void pause();
    void tick();
    void updateLevel();
    QCoro::Task<void> probe();
    void reconnect();
    bool shown() const;
    bool probeInFlight() const { return m_probeCancel.has_value(); }

    QElapsedTimer m_stopwatch;
    // The probe's own client; closing it drops what it still has in flight.
    std::unique_ptr<HttpClient> m_client;
    QTimer* m_ticker = nullptr;
    std::optional<CancelToken> m_probeCancel;
    // Stopwatch time (ms) of the first failed probe of the current outage.
    std::optional<qint64> m_offlineSince;
    qint64 m_nextProbeAt = 0;
    int m_level = 0;
    bool m_running = false;

    QWidget* m_strip = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_reconnect = nullptr;
    QWidget* m_child = nullptr;
};

} // namespace qv
