/*
 * Sends the requests behind a card's panels and checks each reply before handing it on: ids go
 * into a path, the awaited reply must be a JSON object, and the members read from it are checked
 * by type. Example requests first read the stored token and attach it themselves, while the notes
 * and like requests pass no options of their own. Trouble reaches the caller as an exception.
 */
#include "features/study/flashcard/services/card_panel_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/network/request_error.h"
#include "core/storage/token_storage.h"
#include "features/study/common/models/study_json.h"

#include <QDebug>

#include <chrono>

using namespace Qt::StringLiterals;

namespace qv::cardPanelService {

namespace {

// The example requests send the stored token themselves, with their own text when there is none.
QCoro::Task<QByteArray> storedAuthorization(QString missingText)
{
    // An empty stored token counts as missing, so no request goes out with a bare "Bearer ".
    const std::optional<QString> token = co_await TokenStorage().getToken();
    if (!token || token->isEmpty())
        throw StateError(missingText);
    QByteArray header = "Bearer " + token->toUtf8();
    co_return header;
}

QString bodyKind(const HttpResponse& reply)
{
    if (!reply.json)
        return u"text"_s;
    if (reply.json->is_object())
        return u"object"_s;
    if (reply.json->is_array())
        return u"list"_s;
    // A number, string, boolean or null at the top level is logged under the JSON library's own
    // type name.
    return fromStd(reply.json->type_name());
}

QString clipped(const QByteArray& body)
{
    // Decoding comes before cutting, so the limit counts UTF-16 units and not bytes: a body of
    // 1500 such units is logged as its first 1000.
    const QString text = QString::fromUtf8(body);
    return text.size() > 1000 ? text.left(1000) : text;
}

// The reply of a request as an object; its format error otherwise.
Json replyObject(const HttpResponse& reply)
{
    return requiredObject(reply.json ? &*reply.json : nullptr);
}

QString notePath(const QString& noteId, const QString& action)
{
    return u"/api/v1/examples/reports/note/"_s + pathSegment(noteId) + u'/' + action;
}

} // namespace

QCoro::Task<Json> exampleRequest(QString wordId, QString exampleId, QString kind, CancelToken cancel)
{
    const QByteArray authorization = co_await storedAuthorization(u"请先在正式 App 登录，再启动离线测试页面。"_s);
    const QString path =
        u"/api/v1/examples/"_s + pathSegment(wordId) + u'/' + pathSegment(exampleId) + u'/' + pathSegment(kind);
    RequestOptions options;
    options.headers = {{"Authorization", authorization}};
    options.receiveTimeout = std::chrono::seconds(40);
    options.cancel = cancel;
    HttpResponse reply;
    try {
        reply = co_await ApiClient::dio().get(path, options);
    } catch (const RequestError& error) {
        // The request's headers are never logged.
        const std::optional<HttpResponse>& response = error.response();
        // Only the path of the URL is logged. A failure that brought no reply shows the status
        // "none" and an empty body here.
        qDebug().noquote() << u"Example API URL: "_s + error.url().path();
        qDebug().noquote() << u"Example API status: "_s + (response ? QString::number(response->status) : u"none"_s);
        qDebug().noquote() << u"Example API response: "_s + (response ? clipped(response->body) : QString());
        qDebug().noquote() << u"Example API error: "_s + error.describe();
        throw StateError(error.serverMessage().value_or(u"例句请求失败，请重试。"_s));
    }
    qDebug().noquote() << u"Example URL: "_s + reply.url.path();
    qDebug().noquote() << u"Example status: "_s + QString::number(reply.status);
    qDebug().noquote() << u"Example content type: "_s + QString::fromUtf8(reply.contentType);
    qDebug().noquote() << u"Example data type: "_s + bodyKind(reply);
    qDebug().noquote() << u"Example response body: "_s + clipped(reply.body);
    Json object = replyObject(reply);
    co_return object;
}

QCoro::Task<CardNotesReply> cardNotes(QString cardId)
{
    const HttpResponse reply = co_await ApiClient::dio().get(u"/api/v1/examples/reports/card/"_s + pathSegment(cardId));
    const Json body = replyObject(reply);
    const Json* reports = jsonMember(body, "reports");
    if (!reports || !reports->is_array())
        throw FormatError(u"Expected reports"_s);
    CardNotesReply notes;
    for (const Json& item : *reports)
        notes.reports.push_back(requiredObject(item));
    const Json* atTheEnd = jsonMember(body, "showNotesAtTheEnd");
    // Missing, null, 0 or the text "false" all leave this true: 0 is not a boolean, so the bracket
    // is false and its negation true.
    notes.notesAtTheEnd = !(atTheEnd && atTheEnd->is_boolean() && !atTheEnd->get<bool>());
    co_return notes;
}

QCoro::Task<NoteLike> likeNote(QString noteId, bool liked)
{
    const Json request = {{"liked", liked}};
    const HttpResponse reply = co_await ApiClient::dio().post(notePath(noteId, u"like"_s), request);
    const Json body = replyObject(reply);
    const Json* state = jsonMember(body, "liked");
    const Json* likes = jsonMember(body, "likes");
    // The types are checked before the values are read, since get<bool>() throws the JSON
    // library's own error on another type.
    if (!state || !state->is_boolean() || !likes || !likes->is_number())
        throw FormatError(u"Expected liked and likes"_s);
    // The state is the one the service reports, not the requested one; the count stays JSON, so
    // its number form is kept.
    NoteLike result{state->get<bool>(), *likes};
    co_return result;
}

} // namespace qv::cardPanelService
