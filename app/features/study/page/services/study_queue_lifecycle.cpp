/*
 * Turns each session change into a step on one serial chain, which closes the old queue before it
 * creates and loads the next. update() records the session and raises m_generation at once; the
 * step compares that number again after its waits, so one overtaken by a newer change never
 * installs its queue. Because m_held can lag behind the recorded session, queue() checks both on
 * every call. A failed set-up leaves a text in m_error, which retry() takes as the sign to build
 * again.
 */
#include "features/study/page/services/study_queue_lifecycle.h"

#include "core/errors.h"
#include "core/session.h"

#include <QDebug>

namespace qv {

StudyQueueLifecycle::StudyQueueLifecycle(QObject* parent)
    : QObject(parent)
{
}

StudyQueueLifecycle::~StudyQueueLifecycle()
{
    // The closing coroutine holds its own reference to the queue, so it can finish after this
    // object is gone.
    if (m_held && !m_held->isClosed())
        fireAndForget(m_held->close(), "study outbox close");
}

bool StudyQueueLifecycle::isGenerationCurrent(quint64 generation, const QString& token) const
{
    return !m_disposed && m_generation == generation && isActiveAuthToken(token);
}

void StudyQueueLifecycle::update(std::optional<QString> userId, std::optional<QString> token, bool force)
{
    if (m_disposed || (!force && userId == m_userId && token == m_token))
        return;
    m_userId = userId;
    m_token = token;
    // Raised before the step is queued, so steps still waiting are outdated at once. After two
    // quick changes numbered 4 and 5, step 4 closes the old queue and returns, and only step 5
    // builds one.
    const quint64 generation = ++m_generation;
    m_error.reset();
    QPointer<StudyQueueLifecycle> self(this);
    const QString user = userId.value_or(QString());
    const QString tok = token.value_or(QString());
    fireAndForget(m_chain.run<void>([self, generation, user, tok]() -> QCoro::Task<void> {
        return changeStep(self, generation, user, tok);
    }),
                  "study outbox change");
}

QCoro::Task<void> StudyQueueLifecycle::changeStep(QPointer<StudyQueueLifecycle> self, quint64 generation, QString userId,
                                                  QString token)
{
    try {
        if (!self)
            co_return;
        std::shared_ptr<StudySaveQueue> old = std::move(self->m_held);
        self->m_held.reset();
        if (old) {
            Q_EMIT self->queueChanged();
            // Queues of one user share a storage key, so the old one must finish its writes before
            // the next one loads.
            co_await old->close();
        }
        // Signing out ends here, with the old queue closed and none in its place.
        if (!self || !self->isGenerationCurrent(generation, token) || userId.isEmpty())
            co_return;
        QPointer<StudyQueueLifecycle> weak = self;
        // Ties the queue to this generation: the next update() or dispose() makes it inactive at
        // once, before it is closed.
        auto queue = StudySaveQueue::create(
            [weak, generation, token] { return weak && weak->isGenerationCurrent(generation, token); }, token, userId);
        // A flag carries the failure out, because co_await is not allowed inside a catch block.
        bool started = false;
        try {
            co_await queue->start();
            started = true;
        } catch (...) {
            qDebug().noquote() << "qv: study outbox could not be loaded:" << describeError(std::current_exception());
        }
        if (!started) {
            co_await queue->close();
            if (self && self->m_generation == generation)
                self->m_error = QStringLiteral("学习记录读取失败，请重试");
            co_return;
        }
        if (self && self->isGenerationCurrent(generation, token)) {
            self->m_held = queue;
            Q_EMIT self->queueChanged();
        } else {
            // Nobody else holds this queue, so it has to be closed here.
            co_await queue->close();
        }
    } catch (...) {
        if (self && self->m_generation == generation)
            self->m_error = QStringLiteral("学习队列初始化失败，请重试");
    }
}

QCoro::Task<void> StudyQueueLifecycle::ready() const
{
    return m_chain.idle();
}

std::shared_ptr<StudySaveQueue> StudyQueueLifecycle::queue() const
{
    if (m_disposed || !m_held || !m_token || !isActiveAuthToken(*m_token))
        return nullptr;
    // During a change the recorded session is already the new one while m_held may still be the
    // old queue; this gives none for that time.
    if (m_held->token() != *m_token || m_held->userId() != m_userId.value_or(QString()))
        return nullptr;
    return m_held;
}

void StudyQueueLifecycle::retry()
{
    if (auto q = queue()) {
        q->retry();
        return;
    }
    // Forced, because the same user and token would otherwise count as no change.
    if (m_error)
        update(m_userId, m_token, true);
}

void StudyQueueLifecycle::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    QPointer<StudyQueueLifecycle> self(this);
    auto held = std::move(m_held);
    m_held.reset();
    // Closing goes through the chain, so it waits for a change step already running; that step
    // then finds its generation outdated.
    fireAndForget(m_chain.run<void>([self, held] { return disposeStep(self, held); }), "study outbox dispose");
}

QCoro::Task<void> StudyQueueLifecycle::disposeStep(QPointer<StudyQueueLifecycle>, std::shared_ptr<StudySaveQueue> held)
{
    try {
        if (held)
            co_await held->close();
    } catch (...) {
    }
}

} // namespace qv
