/*
 * Reads and stores the choice to skip cards without asking, and asks the service to skip a word's
 * cards. The three requests share one success test on the reply, and a reply that fails it becomes
 * an exception, so a coroutine that finishes normally means the service confirmed.
 */
#include "features/study/flashcard/services/card_skip_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"

namespace qv::card_skips {

namespace {

const QString kSettingsPath = QStringLiteral("/api/v1/study/skip-settings");

bool statusSuccess(const Json& reply)
{
    return reply.is_object() && jsonOptionalString(reply, "status") == QStringLiteral("success");
}

bool exactlyTrue(const Json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

QString dontAskFlag(const QString& action)
{
    // An action other than "postpone42" falls to the general flag, unknown ones included.
    return action == postpone42 ? QStringLiteral("dontAskSkipAgain42") : QStringLiteral("dontAskSkipAgain");
}

bool dontAsk(const Json& reply, const QString& action)
{
    if (!statusSuccess(reply))
        throw FormatError(QStringLiteral("Expected skip settings"));
    return exactlyTrue(jsonMember(reply, toStd(dontAskFlag(action))));
}

QCoro::Task<bool> fetchDontAsk(HttpClient& client, QString action)
{
    const QString path = kSettingsPath;
    const HttpResponse reply = co_await client.get(path);
    // A reply without JSON becomes a null value, which is not an object and so fails the status
    // test instead of reading as "ask again".
    const bool result = dontAsk(reply.json.value_or(Json()), action);
    co_return result;
}

QCoro::Task<void> storeDontAsk(HttpClient& client, QString action)
{
    const Json body = {{"action", toStd(action)}, {"value", true}};
    const QString path = kSettingsPath;
    const HttpResponse reply = co_await client.post(path, body);
    if (!statusSuccess(reply.json.value_or(Json())))
        throw StateError(QStringLiteral("Skip setting not stored"));
}

QCoro::Task<void> skipWordCards(HttpClient& client, QString taskId, QString cardId)
{
    const Json body = {{"taskId", toStd(taskId)}, {"cardId", toStd(cardId)}};
    const QString path = QStringLiteral("/api/v1/study/skip-word-cards");
    const HttpResponse reply = co_await client.post(path, body);
    const Json json = reply.json.value_or(Json());
    // Success alone is not enough: a reply with "status" "success" but "saved" missing or 1 still
    // throws.
    if (!statusSuccess(json) || !exactlyTrue(jsonMember(json, "saved")))
        throw StateError(QStringLiteral("Word cards not skipped"));
}

} // namespace qv::card_skips
