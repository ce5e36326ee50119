/*
 * Delivers dictation results so that one lost reply does not lose or double a save. run() notes
 * the current user and token and queues a saveStep on one process-wide chain. The step picks up a
 * pending operation from the secure store or builds a new one with an operation id, writes it
 * there, and posts it until the reply repeats that id. Only then is the stored copy removed; a
 * step that fails earlier leaves it for the next run() or flush().
 */
#include "features/study/dictation/services/sentence_dictation_save.h"

#include "core/async.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/network_failure.h"
#include "core/platform/platform.h"
#include "core/serial_chain.h"
#include "core/session.h"
#include "features/study/page/services/study_save_queue.h"

#include <QDateTime>
#include <QDebug>

namespace qv {

namespace {

// One chain for all users, because saveStep reads, compares and rewrites a stored entry across
// several awaits, and two interleaved steps could overwrite each other's operation.
SerialChain& chain()
{
    static SerialChain c;
    return c;
}

const QString kSessionChanged = QStringLiteral("登录会话已变化");

bool sameValue(const Json& a, const Json& b, std::string_view key)
{
    const Json* x = jsonMember(a, key);
    const Json* y = jsonMember(b, key);
    // Missing on both sides counts as equal, missing on one side as different.
    if (!x || !y)
        return !x && !y;
    return *x == *y;
}

// No response at all is worth another try unless the request was cancelled. With a response, 408,
// 429 and 500 upwards are retried, while a 400 or 404 is final.
bool retryable(const RequestError& error)
{
    if (!error.response())
        return error.kind() != RequestErrorKind::cancelled;
    const int status = error.response()->status;
    return status == 408 || status == 429 || status >= 500;
}

// The parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<Json> saveStep(QString userId, QString token, std::optional<Json> result)
{
    // Tested again after the awaits, so that work begun for one login does not go on under
    // another.
    const auto holds = [&] { return activeUserId() == userId && activeAuthToken() == token; };
    if (userId.isEmpty() || token.isEmpty())
        throw StateError(QStringLiteral("登录已失效"));
    if (!holds())
        throw StateError(kSessionChanged);

    // This client carries the token captured in run(), not whichever one is active when a request
    // goes out.
    HttpClient::Settings settings = HttpClient::Settings::forService();
    settings.bearerToken = token;
    HttpClient client(settings);

    SecureStore& store = Platform::secureStore();
    const QString key = SentenceDictationSave::storageKey(userId);
    std::optional<QString> stored = co_await store.read(key);
    if (!holds())
        throw StateError(kSessionChanged);

    std::optional<Json> pending;
    if (stored) {
        pending = SentenceDictationSave::decodeStored(*stored);
        // The copy is written before the original is removed, so a failure in between leaves the
        // value stored twice rather than lost. pending stays empty and the step goes on as if
        // nothing had been stored.
        if (!pending) {
            // Set the damaged value aside untouched so that dictation is not blocked for good.
            co_await store.write(SentenceDictationSave::quarantineKey(userId), *stored);
            co_await store.remove(key);
            qDebug() << "qv: pending dictation result could not be decoded; kept aside";
            if (!holds())
                throw StateError(kSessionChanged);
        }
    }

    if (!pending) {
        // A flush with nothing stored ends here without any request.
        if (!result)
            co_return Json::object();
        const HttpResponse scope = co_await client.get(QStringLiteral("/api/v1/study/sentence-dictation-operation-scope"));
        if (!holds())
            throw StateError(kSessionChanged);
        const Json* body = scope.jsonObject();
        const Json* version = body ? jsonMember(*body, "operationVersion") : nullptr;
        const auto courseId = body ? jsonOptionalString(*body, "courseId") : std::nullopt;
        // A number equal to 1 is required, so 1.0 passes and the string "1" does not. Nothing has
        // been stored yet, so this error leaves no pending operation behind.
        if (!version || !version->is_number() || version->get<double>() != 1 || !courseId)
            throw StateError(QStringLiteral("服务器尚未支持安全听写保存"));
        Json operation = *result;
        operation["courseId"] = toStd(*courseId);
        operation["operationId"] = toStd(newOperationId(16));
        // Stored before the first post: if the app ends while the request is under way, the next
        // step resends the same operation id instead of making a new one.
        co_await store.write(key, fromStd(operation.dump()));
        pending = std::move(operation);
    } else if (result) {
        // A pending operation goes first. The new result is accepted only as a repeat of it,
        // judged by these members, and it is the stored version that is sent.
        for (const char* k : {"sentenceId", "articleId", "videoId", "taskId", "tooEasy", "addToLearningPlan"}) {
            if (!sameValue(*pending, *result, k))
                throw StateError(QStringLiteral("存在尚未确认的听写记录，请重新进入教室同步。"));
        }
    }

    const auto operationId = jsonOptionalString(*pending, "operationId");
    // At most four posts, with waits of 1, 2 and 4 times firstRetryDelay between them. A change of
    // login during a wait ends the loop and leads to the throw below it.
    for (int retries = 0; holds(); ++retries) {
        try {
            const HttpResponse reply =
                co_await client.post(QStringLiteral("/api/v1/study/finish-sentence-dictation"), *pending);
            if (!holds())
                throw StateError(kSessionChanged);
            const Json* body = reply.jsonObject();
            if (body && jsonOptionalString(*body, "status") == QStringLiteral("success") && operationId &&
                jsonOptionalString(*body, "operationId") == operationId) {
                co_await store.remove(key);
                co_return *body;
            }
            // A reply without the matching id is not retried in this step; the operation stays
            // stored.
            throw StateError(QStringLiteral("服务器未确认操作编号"));
        } catch (const RequestError& e) {
            if (!retryable(e) || retries >= 3)
                throw;
        }
        // Placed after the handler because co_await is not allowed inside a catch block.
        co_await sleepFor(config().dictationSave.firstRetryDelay * (1 << retries));
    }
    throw StateError(kSessionChanged);
}

} // namespace

std::optional<Json> SentenceDictationSave::decodeStored(const QString& stored)
{
    auto parsed = tryParseJson(stored.toUtf8());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return std::move(*parsed);
}

// The address and the user id are both part of the key, so each account on each service has its
// own pending entry.
QString SentenceDictationSave::storageKey(const QString& userId)
{
    return QStringLiteral("sentence_dictation_pending_v1:") + config().baseUrl.toString() + QLatin1Char(':') + userId;
}

// The time in milliseconds gives damaged values set aside at different moments separate keys.
QString SentenceDictationSave::quarantineKey(const QString& userId)
{
    return QStringLiteral("sentence_dictation_pending_v1_quarantine:") + config().baseUrl.toString() +
        QLatin1Char(':') + userId + QLatin1Char(':') + QString::number(QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<void> SentenceDictationSave::flush()
{
    co_await run(std::nullopt);
}

QCoro::Task<Json> SentenceDictationSave::run(std::optional<Json> result)
{
    // Read here, before queueing, because the step may start much later, when another user could
    // be logged in.
    const QString userId = activeUserId();
    const QString token = activeAuthToken();
    return chain().run<Json>([userId, token, result] { return saveStep(userId, token, result); });
}

} // namespace qv
