/*
 * Keeps study actions in an outbox that is stored before it is sent, and posts them one at a time,
 * oldest first. An enqueue call runs as a step on m_chain: it loads the outbox if needed, checks
 * for duplicates, writes the store, adds the entry to memory and calls kick(), which starts
 * drain() unless one is running. Store writes happen only in chain steps, so they never overlap,
 * but drain() runs beside the chain and may remove entries during a write. After a failure it
 * either waits on the retry timer or sets m_error, which stops sending until retry().
 */
#include "features/study/page/services/study_save_queue.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/session.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace {

const QString kLearned = QStringLiteral("learned");

// Entries are flat: one number, null or nested value is enough to reject an item.
bool isObjectOfStrings(const Json& item)
{
    if (!item.is_object())
        return false;
    return std::all_of(item.begin(), item.end(), [](const Json& v) { return v.is_string(); });
}

QString field(const Json& entry, std::string_view key)
{
    return jsonOptionalString(entry, key).value_or(QString());
}

// New-card entries carry no kind at all, so whatever is not a review is treated as one of them.
bool isReview(const Json& entry)
{
    return field(entry, "kind") == QLatin1String("review");
}

bool isObjectId(const QString& id)
{
    // \A and \z tie the match to the whole text; a $ would also let a trailing line break through.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-fA-F0-9]{24}\\z"));
    return pattern.match(id).hasMatch();
}

// A 2xx reply confirms an entry only in the exact shape the service gives for a stored result.
bool confirms(const HttpResponse& reply, bool review)
{
    const Json* body = reply.jsonObject();
    if (!body || jsonOptionalString(*body, "status") != QStringLiteral("success"))
        return false;
    if (review) {
        const Json* saved = jsonMember(*body, "saved");
        return saved && saved->is_boolean() && saved->get<bool>();
    }
    // Either boolean will do: false for a first save, true for a repeat. What counts is that the
    // field is there.
    const Json* already = jsonMember(*body, "alreadySaved");
    return already && already->is_boolean();
}

// Needs an error that has a response. A reply with status 400 and code "X" gives "X", a numeric
// code 17 gives "17", and no code gives "400".
QString stopReason(const RequestError& error)
{
    const Json* body = error.response()->jsonObject();
    if (body) {
        if (const Json* code = jsonMember(*body, "code"); code && !code->is_null())
            return code->is_string() ? jsonString(*code) : fromStd(code->dump());
    }
    return QString::number(error.response()->status);
}

} // namespace

// Each byte becomes two hex digits, so 24 bytes give an id of 48 characters.
QString newOperationId(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    auto* generator = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(generator->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

std::shared_ptr<StudySaveQueue> StudySaveQueue::create(IsCurrent isCurrent, QString token, QString userId)
{
    // The last reference may be dropped inside one of the queue's own signals or coroutines, so
    // deletion is left to the event loop.
    return std::shared_ptr<StudySaveQueue>(new StudySaveQueue(std::move(isCurrent), std::move(token), std::move(userId)),
                                           [](StudySaveQueue* q) { q->deleteLater(); });
}

StudySaveQueue::StudySaveQueue(IsCurrent isCurrent, QString token, QString userId)
    : m_isCurrent(std::move(isCurrent))
    , m_userId(std::move(userId))
    , m_token(std::move(token))
{
    HttpClient::Settings settings = HttpClient::Settings::forService();
    settings.neverFollowRedirects = true;
    // The token is fixed for the queue's whole life; a new session needs a new queue.
    settings.bearerToken = m_token;
    m_client = std::make_unique<HttpClient>(settings);
    m_retryTimer.setSingleShot(true);
    // A single-shot timer is no longer active when it fires, so kick() is not held back by its own
    // timer check.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        Q_EMIT changed();
        kick();
    });
}

StudySaveQueue::~StudySaveQueue() = default;

// Server address and user are both in the key, so outboxes of different users or servers stay
// apart.
QString StudySaveQueue::storageKey(const QString& userId)
{
    return QStringLiteral("study_save_v1:") + config().baseUrl.toString() + QLatin1Char(':') + userId;
}

QString StudySaveQueue::quarantineKey(const QString& userId)
{
    // The time in milliseconds keeps a later damaged value from replacing an earlier one.
    return QStringLiteral("study_save_v1_quarantine:") + config().baseUrl.toString() + QLatin1Char(':') + userId +
        QLatin1Char(':') + QString::number(QDateTime::currentMSecsSinceEpoch());
}

bool StudySaveQueue::isActive() const
{
    return !m_closed && m_isCurrent && m_isCurrent();
}

QCoro::Task<void> StudySaveQueue::load()
{
    if (m_loaded)
        co_return;
    // Keeps the object alive across the waits, even if its owner lets go meanwhile.
    auto self = shared_from_this();
    SecureStore& store = Platform::secureStore();
    const std::optional<QString> stored = co_await store.read(storageKey(m_userId));
    std::vector<Json> entries;
    if (stored) {
        StoredOutbox decoded = decodeStored(*stored);
        entries = std::move(decoded.entries);
        if (!decoded.intact) {
            // Keep the damaged value aside untouched and go on with every entry that still reads,
            // so that one bad write cannot block this user's study for good.
            co_await store.write(quarantineKey(m_userId), *stored);
            // Must follow the copy: if that write throws, the damaged value is still under its own
            // key.
            co_await store.write(storageKey(m_userId), fromStd(Json(entries).dump()));
            qDebug().noquote() << "qv: study outbox could not be decoded; kept aside," << entries.size()
                               << "entries recovered";
        }
    }
    m_pending.insert(m_pending.end(), entries.begin(), entries.end());
    // Set only once everything above has worked, so a load that threw is tried again by the next
    // caller.
    m_loaded = true;
    Q_EMIT changed();
}

// Judges each item by itself: an array of one good entry and the number 5 gives that entry with
// intact false. Text that is no JSON array gives no entries and intact false.
StudySaveQueue::StoredOutbox StudySaveQueue::decodeStored(const QString& stored)
{
    StoredOutbox outbox;
    const auto parsed = tryParseJson(stored.toUtf8());
    outbox.intact = parsed && parsed->is_array();
    if (!outbox.intact)
        return outbox;
    for (const Json& item : *parsed) {
        if (isObjectOfStrings(item))
            outbox.entries.push_back(item);
        else
            outbox.intact = false;
    }
    return outbox;
}

QCoro::Task<void> StudySaveQueue::write(std::vector<Json> entries)
{
    auto self = shared_from_this();
    // Taken before the wait, because entries confirmed during the write are still in what gets
    // stored. If the count goes from 3 to 4 meanwhile, 3 is recorded and one removal is left to
    // store.
    const quint64 removals = m_removals;
    co_await Platform::secureStore().write(storageKey(m_userId), fromStd(Json(entries).dump()));
    m_storedRemovals = removals;
    m_sinceWrite.start();
}

// Searches by operation id; an unknown id changes nothing and is not counted as a removal.
void StudySaveQueue::removeConfirmed(const QString& operationId)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const Json& entry) { return field(entry, "operationId") == operationId; });
    if (it == m_pending.end())
        return;
    m_pending.erase(it);
    ++m_removals;
}

QCoro::Task<void> StudySaveQueue::loadForEnqueue()
{
    const QString sessionChanged = QStringLiteral("登录会话已变化");
    if (!isActive())
        throw StateError(sessionChanged);
    co_await load();
    // Checked again because the session may have changed while the store was read.
    if (!isActive())
        throw StateError(sessionChanged);
}

QCoro::Task<void> StudySaveQueue::append(Json entry)
{
    std::vector<Json> next = m_pending;
    next.push_back(entry);
    // The store comes first: if this write throws, memory is unchanged and the caller gets the
    // error, so no entry is sent that was not stored.
    co_await write(std::move(next));
    // Entries confirmed during the write are still in what was stored; they stay counted as
    // unstored removals, and are dropped from memory here.
    m_pending.push_back(std::move(entry));
    Q_EMIT changed();
    kick();
}

QCoro::Task<void> StudySaveQueue::start()
{
    auto self = shared_from_this();
    return m_chain.run<void>([self] { return startStep(self); });
}

QCoro::Task<void> StudySaveQueue::startStep(std::shared_ptr<StudySaveQueue> self)
{
    co_await self->load();
    self->kick();
}

QCoro::Task<QString> StudySaveQueue::enqueue(QString cardId, QString moduleElementId, QString taskId, QString action)
{
    // This function is no coroutine, so a wrong action throws straight at the call, before any
    // step is queued.
    if (action != kLearned && action != QLatin1String("postpone42") && action != QLatin1String("mastered"))
        throw ArgumentError(QStringLiteral("学习操作无效"));
    auto self = shared_from_this();
    return m_chain.run<QString>([self, cardId, moduleElementId, taskId, action] {
        return enqueueStep(self, cardId, moduleElementId, taskId, action);
    });
}

QCoro::Task<QString> StudySaveQueue::enqueueStep(std::shared_ptr<StudySaveQueue> self, QString cardId,
                                                 QString moduleElementId, QString taskId, QString action)
{
    co_await self->loadForEnqueue();
    if (!isObjectId(taskId) || !isObjectId(moduleElementId) || !isObjectId(cardId))
        throw ArgumentError(QStringLiteral("卡片参数无效"));
    // A card can have one pending action per task and module element. Asking for the same action
    // again returns the existing operation id; a different one throws until the first has been
    // sent.
    for (const Json& entry : self->m_pending) {
        if (isReview(entry))
            continue;
        if (field(entry, "taskId") == taskId && field(entry, "moduleElementId") == moduleElementId &&
            field(entry, "cardId") == cardId) {
            const QString existing = jsonOptionalString(entry, "action").value_or(kLearned);
            if (existing == action)
                co_return field(entry, "operationId");
            throw StateError(QStringLiteral("该卡片已有待保存的其他操作"));
        }
    }
    const QString operationId = newOperationId(24);
    Json entry = Json::object();
    entry["operationId"] = toStd(operationId);
    entry["taskId"] = toStd(taskId);
    entry["moduleElementId"] = toStd(moduleElementId);
    entry["cardId"] = toStd(cardId);
    entry["action"] = toStd(action);
    co_await self->append(std::move(entry));
    co_return operationId;
}

QCoro::Task<void> StudySaveQueue::enqueueReview(QString action, QString cardId, QString expectedDate, QString taskId)
{
    if (action != QLatin1String("correct") && action != QLatin1String("reorder"))
        throw ArgumentError(QStringLiteral("复习操作无效"));
    auto self = shared_from_this();
    return m_chain.run<void>([self, action, cardId, expectedDate, taskId] {
        return enqueueReviewStep(self, action, cardId, expectedDate, taskId);
    });
}

QCoro::Task<void> StudySaveQueue::enqueueReviewStep(std::shared_ptr<StudySaveQueue> self, QString action,
                                                    QString cardId, QString expectedDate, QString taskId)
{
    co_await self->loadForEnqueue();
    // Reviews are matched by task and expected date. With "correct" pending, the same card and
    // action is a silent repeat, while "reorder" or another card for that date throws.
    for (const Json& entry : self->m_pending) {
        if (!isReview(entry))
            continue;
        if (field(entry, "taskId") == taskId && field(entry, "expectedDate") == expectedDate) {
            if (field(entry, "action") == action && field(entry, "cardId") == cardId)
                co_return;
            throw StateError(QStringLiteral("复习操作冲突"));
        }
    }
    Json entry = Json::object();
    // A local mark for isReview(); drain() takes it off before sending.
    entry["kind"] = "review";
    entry["operationId"] = toStd(newOperationId(24));
    entry["taskId"] = toStd(taskId);
    entry["cardId"] = toStd(cardId);
    entry["expectedDate"] = toStd(expectedDate);
    entry["action"] = toStd(action);
    co_await self->append(std::move(entry));
}

QCoro::Task<void> StudySaveQueue::storeRemovalsStep(std::shared_ptr<StudySaveQueue> self)
{
    // Checked inside the step, since a write queued ahead of it may already have stored the
    // removals.
    if (self->hasUnstoredRemovals())
        co_await self->write(self->m_pending);
}

QCoro::Task<void> StudySaveQueue::storeRemovals(std::shared_ptr<StudySaveQueue> self)
{
    // The step is bound first: a lambda written inside a co_await expression is destroyed twice by g++ 12.
    std::function<QCoro::Task<void>()> step = [self] { return storeRemovalsStep(self); };
    co_await self->m_chain.run<void>(std::move(step));
}

// Can be called after any change: it does nothing while a drain runs, a retry wait is on, an error
// stands or there is nothing to send.
void StudySaveQueue::kick()
{
    if (!m_client || !isActive() || m_draining || m_retryTimer.isActive() || m_error || m_pending.empty())
        return;
    // Set before the signal, so a listener that leads back into kick() cannot start a second
    // drain.
    m_draining = true;
    Q_EMIT changed();
    fireAndForget(drain(shared_from_this()), "study outbox send");
}

QCoro::Task<void> StudySaveQueue::drain(std::shared_ptr<StudySaveQueue> self)
{
    try {
        while (!self->m_closed && self->isActive() && !self->m_pending.empty()) {
            // A copy, because m_pending may grow and move its elements while the request is under
            // way.
            Json body = self->m_pending.front();
            const bool review = isReview(body);
            const QString operationId = field(body, "operationId");
            body.erase("kind");
            const QString path =
                review ? QStringLiteral("/api/v1/study/save-review-card") : QStringLiteral("/api/v1/study/save-new-card");
            RequestOptions options;
            options.followRedirects = false;
            std::optional<HttpResponse> reply;
            std::optional<RequestError> failure;
            try {
                reply = co_await self->m_client->post(path, body, options);
            } catch (const RequestError& e) {
                failure = e;
            }
            if (reply) {
                if (!confirms(*reply, review)) {
                    // The entry stays at the front, so nothing behind it is sent either until
                    // retry() clears the error.
                    self->m_error = QStringLiteral("INVALID_RESPONSE");
                    break;
                }
                // Confirmed entries leave the outbox at once; the store is rewritten at most once per
                // interval while sending goes on, and when the outbox is empty or sending stops. An
                // entry confirmed but still stored when the process ends is sent again with its
                // operation id, which the service answers as already saved.
                self->removeConfirmed(operationId);
                // The next failure starts again at the shortest-indexed wait, the first in the
                // list.
                self->m_failures = 0;
                Q_EMIT self->changed();
                // m_sinceWrite is not valid until this queue has written once, which counts as the
                // interval having passed.
                if (self->m_pending.empty() || !self->m_sinceWrite.isValid()
                    || milliseconds(self->m_sinceWrite.elapsed()) >= config().saveQueue.removalWriteInterval)
                    co_await storeRemovals(self);
                continue;
            }
            // No response means the request never got an answer, so the entry is kept and tried
            // again later.
            if (!failure->response()) {
                self->backoff();
                break;
            }
            const int status = failure->response()->status;
            if (status == 401) {
                self->m_error = QStringLiteral("SESSION_INVALID");
                Q_EMIT self->changed();
                const TokenInvalidHandler endSession = onAuthTokenInvalid();
                // Only a token still in use may end the session, so a late 401 for an old token
                // leaves a newer session alone.
                if (isActiveAuthToken(self->m_token) && endSession) {
                    try {
                        co_await endSession(self->m_token);
                    } catch (...) {
                    }
                }
                break;
            }
            // Timeouts, rate limits and server errors may pass by themselves and get a timed
            // retry; other statuses, such as 400, stop the outbox with a reason.
            if (status == 408 || status == 429 || status >= 500) {
                self->backoff();
                break;
            }
            self->m_error = stopReason(*failure);
            break;
        }
        // Stores removals that were held back by the interval when the loop ended early.
        if (self->hasUnstoredRemovals())
            co_await storeRemovals(self);
    } catch (...) {
        self->m_error = QStringLiteral("LOCAL_STORAGE_ERROR");
        qDebug().noquote() << "qv: study outbox stopped:" << describeError(std::current_exception());
    }
    // Reached on the error path too, because closeTask() waits for this flag. The last kick()
    // picks up entries added after the loop ended, whose own kick() found the drain still running.
    self->m_draining = false;
    Q_EMIT self->changed();
    self->kick();
}

void StudySaveQueue::backoff()
{
    if (m_closed || !isActive())
        return;
    const auto& steps = config().saveQueue.backoff;
    const int n = m_failures;
    m_failures = n + 1;
    // The last step repeats: with three steps, a fourth failure in a row has n = 3 and uses index
    // 2. The list must not be empty.
    m_retryTimer.start(steps[std::min<size_t>(size_t(n), steps.size() - 1)]);
    Q_EMIT changed();
}

QCoro::Task<bool> StudySaveQueue::flush()
{
    return flushTask(shared_from_this());
}

// Returns true only if the outbox was emptied in time. On a timeout or an error the entries stay
// pending, and sending is not cancelled.
QCoro::Task<bool> StudySaveQueue::flushTask(std::shared_ptr<StudySaveQueue> self)
{
    co_await self->start();
    QDeadlineTimer deadline(config().saveQueue.flushWait);
    while (!self->m_closed && self->isActive() && !self->m_pending.empty() && !self->m_error && !deadline.hasExpired())
        co_await sleepFor(std::min<milliseconds>(100ms, milliseconds(std::max<qint64>(1, deadline.remainingTime()))));
    co_return !self->m_closed && self->isActive() && self->m_pending.empty();
}

// Only cuts a retry wait short. The failure count is kept, so another failure goes on to the next
// step, and a standing error still needs retry().
void StudySaveQueue::resumeAfterNetworkRecovery()
{
    if (!isActive() || m_error || !m_retryTimer.isActive())
        return;
    m_retryTimer.stop();
    Q_EMIT changed();
    kick();
}

void StudySaveQueue::retry()
{
    if (!isActive())
        return;
    // Error, failure count and timer are all reset before kick(), which would refuse to start with
    // an error set or the timer running.
    m_error.reset();
    m_failures = 0;
    m_retryTimer.stop();
    Q_EMIT changed();
    kick();
}

QCoro::Task<void> StudySaveQueue::close()
{
    return closeTask(shared_from_this());
}

QCoro::Task<void> StudySaveQueue::closeTask(std::shared_ptr<StudySaveQueue> self)
{
    // Set first, so drain() stops after the entry it is sending and kick() starts no other.
    // Entries not yet sent remain in the store for the next queue.
    self->m_closed = true;
    self->m_retryTimer.stop();
    Q_EMIT self->changed();
    while (self->m_draining)
        co_await sleepFor(50ms);
    co_await self->m_chain.idle();
    // Comes last, because a drain still running uses the client; the waits above let it and the
    // queued writes finish.
    self->m_client.reset();
}

} // namespace qv
