/*
 * Sends the learning record, article ticket and payment requests through the shared client and
 * checks each reply before handing on any data. Most calls require a "status" of "success"; the
 * ticket call relies on the "ticket" text alone. A reply that fails its check becomes a
 * StateError, and results are copied out because the checked pointers refer into the local
 * response.
 */
#include "features/profile/services/records_service.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/pages/ticket_pages.h"

namespace qv {

namespace {

const QString kRecordsPath = QStringLiteral("/api/v1/learning-records/");

// A null reply and a missing "status" both count as failure: an empty optional never equals the
// text.
bool succeeded(const Json* reply)
{
    return reply && jsonOptionalString(*reply, "status") == QStringLiteral("success");
}

} // namespace

QCoro::Task<Json> RecordsService::fetch(QString name)
{
    // The name is appended as it is, without escaping, so it must already be a valid path segment.
    const QString path = kRecordsPath + name;
    const HttpResponse response = co_await ApiClient::dio().get(path);
    const Json* reply = response.jsonObject();
    if (!succeeded(reply))
        throw StateError(QStringLiteral("学习记录加载失败"));
    Json copy = *reply;
    co_return copy;
}

QCoro::Task<void> RecordsService::reset(QString kind, Json id)
{
    // The inner pairs of key and value make this a JSON object, not an array. `id` keeps the JSON
    // type it came with, so a number isn't turned into text.
    const std::optional<Json> body = Json{{"kind", toStd(kind)}, {"id", std::move(id)}};
    const QString path = kRecordsPath + QStringLiteral("reset");
    const HttpResponse response = co_await ApiClient::dio().post(path, body);
    if (!succeeded(response.jsonObject()))
        throw StateError(QStringLiteral("reset"));
}

QCoro::Task<Json> RecordsService::restoreSentence(Json id)
{
    const std::optional<Json> body = Json{{"id", std::move(id)}};
    const QString path = kRecordsPath + QStringLiteral("sentences/restore");
    const HttpResponse response = co_await ApiClient::dio().post(path, body);
    const Json* reply = response.jsonObject();
    if (!succeeded(reply))
        throw StateError(QStringLiteral("restore"));
    Json copy = *reply;
    co_return copy;
}

// `ticketPath` is used as the whole request path; the records prefix isn't added here.
QCoro::Task<QUrl> RecordsService::articlePage(QString ticketPath, Json body)
{
    const std::optional<Json> payload = std::move(body);
    const HttpResponse response = co_await ApiClient::dio().post(ticketPath, payload);
    const Json* reply = response.jsonObject();
    const Json* ticket = reply ? jsonMember(*reply, "ticket") : nullptr;
    if (!ticket || !ticket->is_string())
        throw StateError(QStringLiteral("ticket"));
    const QUrl page = ticket_pages::pageUrl(config().baseUrl, QStringLiteral("/api/v1/article/open"), jsonString(*ticket));
    co_return page;
}

QCoro::Task<QList<Json>> RecordsService::paymentRecords()
{
    const QString path = QStringLiteral("/api/v1/payment-records");
    const HttpResponse response = co_await ApiClient::dio().get(path);
    QList<Json> list = paymentTransactions(response.jsonObject());
    co_return list;
}

QList<Json> RecordsService::paymentTransactions(const Json* reply)
{
    const Json* transactions = reply ? jsonMember(*reply, "transactions") : nullptr;
    if (!succeeded(reply) || !transactions || !transactions->is_array())
        throw StateError(QStringLiteral("支付记录加载失败"));
    QList<Json> list;
    for (const Json& element : *transactions) {
        // One element that is no object rejects the whole reply, so callers never get a partial
        // list. An empty array passes and gives an empty list.
        if (!element.is_object())
            throw StateError(QStringLiteral("支付记录加载失败"));
        list.append(element);
    }
    return list;
}

} // namespace qv
