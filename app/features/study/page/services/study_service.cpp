/*
 * Sends the study requests through the client given at construction and checks each reply before
 * its data goes on. Requests the learner is waiting for throw on a bad reply, with StateError
 * texts that studyErrorMessage can show as they are. The two settings reads swallow every failure
 * and return a neutral value instead. Dictation results don't use the client here: they go to
 * SentenceDictationSave, which fetchNextTask flushes before it asks for a task.
 */
#include "features/study/page/services/study_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "features/study/dictation/services/sentence_dictation_save.h"

#include <QUrl>
#include <QUrlQuery>

namespace qv {

StudyService::StudyService(HttpClient& client)
    : m_client(client)
{
}

QCoro::Task<std::shared_ptr<const StudyTask>> StudyService::fetchNextTask(CancelToken cancel,
                                                                         std::optional<QString> preferredCardType,
                                                                         bool skipDictation)
{
    // The last dictation result goes out first, so that the next task is asked for only after the
    // flush has ended.
    co_await SentenceDictationSave::flush();
    // The session may have changed during the flush; checking here keeps a cancelled call from
    // sending the request at all.
    if (cancel.isCancelled())
        throw StateError(QStringLiteral("学习会话已变化"));
    QUrlQuery query;
    if (skipDictation)
        query.addQueryItem(QStringLiteral("skipSentenceDictation"), QStringLiteral("1"));
    if (preferredCardType) {
        // QUrlQuery takes values that are already encoded, so a type such as "a&b" must be added
        // as "a%26b", or the "&" would split it into two parameters.
        const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(*preferredCardType));
        query.addQueryItem(QStringLiteral("preferredCardType"), encoded);
        query.addQueryItem(QStringLiteral("lockedCardType"), encoded);
    }
    QString path = QStringLiteral("/api/v1/study/next-task");
    if (!query.isEmpty())
        path += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    RequestOptions options;
    options.cancel = cancel;
    const HttpResponse reply = co_await m_client.post(path, Json::object(), options);
    const Json* body = reply.jsonObject();
    // A reply that is no JSON object, or has no status text, is refused before StudyTask reads it.
    if (!body || !jsonOptionalString(*body, "status"))
        throw FormatError(QStringLiteral("Invalid study response"));
    co_return StudyTask::fromJson(*body);
}

// Names the sentence's source by one key only: videoId when it is present and not null, else
// articleId. sentenceId and articleId are written as null when missing, while taskId is left out
// unless it is a string.
Json StudyService::dictationResult(const DictationSentence& sentence, bool tooEasy, qint64 durationMilliseconds)
{
    Json result = Json::object();
    const auto id = sentence.id();
    result["sentenceId"] = id ? Json(toStd(*id)) : Json(nullptr);
    const Json* videoId = sentence.value("videoId");
    if (videoId && !videoId->is_null()) {
        // Copied as JSON, so a numeric id stays a number and a string stays a string.
        result["videoId"] = *videoId;
    } else {
        const auto articleId = sentence.articleId();
        result["articleId"] = articleId ? Json(toStd(*articleId)) : Json(nullptr);
    }
    if (const Json* taskId = sentence.value("taskId"); taskId && taskId->is_string())
        result["taskId"] = *taskId;
    bool review = false;
    try {
        review = sentence.isReview().value_or(false);
    } catch (const TypeError&) {
        review = false; // a mistyped flag counts as missing
    }
    result["tooEasy"] = tooEasy;
    // True only for a sentence that is neither too easy nor a review: tooEasy false with review
    // true gives false, and both false gives true.
    result["addToLearningPlan"] = !(tooEasy || review);
    result["durationMilliseconds"] = durationMilliseconds;
    return result;
}

// Not a coroutine itself: the result is built during the call, so an exception from building it
// reaches the caller directly and not through the returned task.
QCoro::Task<Json> StudyService::saveDictation(DictationSentence sentence, bool tooEasy, qint64 durationMilliseconds)
{
    return SentenceDictationSave::run(dictationResult(sentence, tooEasy, durationMilliseconds));
}

// Returns a text that is never blank. A missing id, a status other than "success" or an empty
// translation throws StateError, and errors of the request itself pass through unchanged.
QCoro::Task<QString> StudyService::fetchDictationTranslation(DictationSentence sentence)
{
    const auto id = sentence.id();
    if (!id || id->isEmpty())
        throw StateError(QStringLiteral("缺少句子 ID"));
    QUrlQuery query;
    const Json* videoId = sentence.value("videoId");
    if (videoId && !videoId->is_null()) {
        // A string id is used as its plain text, since dump would put quotes around it; any other
        // type is written out as JSON, so the number 42 becomes "42".
        const QString value = videoId->is_string() ? jsonString(*videoId) : fromStd(videoId->dump());
        query.addQueryItem(QStringLiteral("videoId"), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    } else {
        // Without an article id the parameter is still sent, with an empty value.
        query.addQueryItem(QStringLiteral("articleId"),
                           QString::fromUtf8(QUrl::toPercentEncoding(sentence.articleId().value_or(QString()))));
    }
    // The question mark needs no condition here, because one of the two branches above has added a
    // parameter.
    const QString path = QStringLiteral("/api/v1/study/sentence-dictation-translation/") + pathSegment(*id) + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    const HttpResponse reply = co_await m_client.get(path);
    const Json* body = reply.jsonObject();
    if (body && jsonOptionalString(*body, "status") == QStringLiteral("success")) {
        const QString text = jsonOptionalString(*body, "chineseTranslation").value_or(QString()).trimmed();
        if (!text.isEmpty())
            co_return text;
    }
    throw StateError(QStringLiteral("翻译加载失败"));
}

// Returns the service's whole answer, and only when its status is "success"; a missing status
// compares unequal and throws as well.
QCoro::Task<Json> StudyService::saveDictationGoal(qint64 goal)
{
    Json body = Json::object();
    body["dailyGoal"] = goal;
    const HttpResponse reply = co_await m_client.post(QStringLiteral("/api/v1/study/sentence-dictation-daily-goal"), body);
    const Json* answer = reply.jsonObject();
    if (!answer || jsonOptionalString(*answer, "status") != QStringLiteral("success"))
        throw StateError(QStringLiteral("保存失败"));
    co_return *answer;
}

namespace {

const QString settingsPath = QStringLiteral("/api/v1/settings");

// Reads settings.dontAskSkipSentenceAgain and checks the type at each level, so a missing body, a
// settings value that is no object or a flag that is no boolean reads as false. Loading the choice
// and confirming its save both depend on this.
bool dontAskFlag(const HttpResponse& reply)
{
    const Json* body = reply.jsonObject();
    const Json* settings = body ? jsonMember(*body, "settings") : nullptr;
    const Json* flag = settings && settings->is_object() ? jsonMember(*settings, "dontAskSkipSentenceAgain") : nullptr;
    return flag && flag->is_boolean() && flag->get<bool>();
}

} // namespace

QCoro::Task<std::optional<bool>> StudyService::fetchShowKeyboard()
{
    // Stays empty unless a successful reply holds a real boolean, so a caller can tell "no answer"
    // from a stored false.
    std::optional<bool> show;
    try {
        const HttpResponse reply = co_await m_client.get(QStringLiteral("/api/v1/study/keyboard-settings"));
        const Json* body = reply.jsonObject();
        const Json* flag = body ? jsonMember(*body, "showKeyboard") : nullptr;
        if (body && jsonOptionalString(*body, "status") == QStringLiteral("success") && flag && flag->is_boolean())
            show = flag->get<bool>();
    } catch (...) {
        // The keys stay as they are.
    }
    co_return show;
}

QCoro::Task<bool> StudyService::fetchDontAskSkipSentenceAgain()
{
    // The default is to ask, so a failed request costs the learner one more question and never
    // skips a confirmation.
    bool dontAsk = false;
    try {
        const HttpResponse reply = co_await m_client.get(settingsPath);
        dontAsk = dontAskFlag(reply);
    } catch (...) {
        // Unknown: ask.
    }
    co_return dontAsk;
}

QCoro::Task<void> StudyService::saveDontAskSkipSentenceAgain()
{
    const Json body = {{"dontAskSkipSentenceAgain", true}};
    const HttpResponse reply = co_await m_client.post(settingsPath, body);
    // A reply without an error is not enough: the service must send the flag back as true,
    // otherwise the choice counts as not saved.
    if (!dontAskFlag(reply))
        throw StateError(QStringLiteral("Setting not saved"));
}

// Rethrows the error to choose a text by its type. The pointer must hold an exception, since
// rethrowing a null one is undefined.
QString studyErrorMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        // Without a response there is no status to judge, so the text points to the connection.
        if (!e.response())
            return QStringLiteral("无法连接服务器，请检查网络后重试。");
        const int status = e.response()->status;
        const Json* body = e.response()->jsonObject();
        // The service's own message is shown for 403 and 409 only. For example, 409 with a msg
        // shows that msg, while 500 with the same msg shows the general server text.
        const auto msg = body ? jsonOptionalString(*body, "msg") : std::nullopt;
        if (status == 401)
            return QStringLiteral("登录已失效，请重新登录。");
        if (status == 403)
            return msg.value_or(QStringLiteral("当前账号无法学习。"));
        if (status == 409)
            return msg.value_or(QStringLiteral("未找到课程或学习进度。"));
        return QStringLiteral("服务器请求失败，请稍后重试。");
    } catch (const StateError& e) {
        // These texts are written for the learner, such as the one fetchNextTask throws when the
        // session has changed.
        return e.text();
    } catch (...) {
    }
    return QStringLiteral("学习任务数据解析失败，请稍后重试。");
}

} // namespace qv
