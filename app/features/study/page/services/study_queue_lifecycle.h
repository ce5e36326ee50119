#pragma once

#include "core/serial_chain.h"
#include "features/study/page/services/study_save_queue.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

// Keeps at most one save queue, the one of the signed-in user and the current session token,
// and replaces it, strictly in order, at every change of session.
class StudyQueueLifecycle : public QObject {
    Q_OBJECT
public:
    explicit StudyQueueLifecycle(QObject* parent = nullptr);
    ~StudyQueueLifecycle() override;

    // Accepts a change of session (nothing for signed out).
    void update(std::optional<QString> userId, std::optional<QString> token, bool force = false);
    // Completes when every change accepted so far has been applied; never fails.
    QCoro::Task<void> ready() const;
    // The queue of the running session, or none (signed out, session changed, or set-up failed).
    std::shared_ptr<StudySaveQueue> queue() const;
    // Retries the queue, or rebuilds it after a failed set-up.
    void retry();
    void dispose();

    const std::optional<QString>& error() const { return m_error; }
    quint64 generation() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    // The held queue was replaced or dropped.
    void queueChanged();

private:
    static QCoro::Task<void> changeStep(QPointer<StudyQueueLifecycle> self, quint64 generation, QString userId,
                                        QString token);
    static QCoro::Task<void> disposeStep(QPointer<StudyQueueLifecycle> self, std::shared_ptr<StudySaveQueue> held);
    bool isGenerationCurrent(quint64 generation, const QString& token) const;

    std::shared_ptr<StudySaveQueue> m_held;
    std::optional<QString> m_userId;
    std::optional<QString> m_token;
    SerialChain m_chain;
    quint64 m_generation = 0;
    bool m_disposed = false;
    std::optional<QString> m_error;
};

} // namespace qv
