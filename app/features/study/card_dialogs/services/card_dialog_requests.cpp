/*
 * Sends the HTTP requests behind the card dialogs through the shared ApiClient::dio() client and
 * turns the replies into JSON objects, lists, page addresses, HTML or exceptions. Ids are checked
 * while a path is built, the stored token is read where a request needs it, and only then is
 * anything sent. Failures leave as exceptions, which a caller can pass to exampleFailureText or
 * questionFailureText to get a line to show. No result is kept between calls.
 */
#include "features/study/card_dialogs/services/card_dialog_requests.h"

#include "core/errors.h"
#include "core/html/html_node.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/network/request_error.h"
#include "core/storage/token_storage.h"
#include "core/pages/ticket_pages.h"

#include <QRegularExpression>

#include <chrono>

namespace qv::card_dialogs {

namespace {

const QString kOpenPath = QStringLiteral("/api/v1/article/open");

// `id` as one path segment; an empty id, "." and ".." name no item of the service.
QString segment(const QString& id)
{
    // Refusing the id here keeps it from changing the shape of a path: an empty example id in
    // saveExample would otherwise give a path ending in "//save".
    const std::optional<QString> encoded = optionalPathSegment(id);
    if (!encoded)
        throw FormatError(QStringLiteral("Invalid id in a request path"));
    return *encoded;
}

QCoro::Task<RequestOptions> storedTokenOptions()
{
    const std::optional<QString> token = co_await TokenStorage().getToken();
    // An empty token counts as none; otherwise the header would go out as "Bearer " with nothing
    // behind it.
    if (!token || token->isEmpty())
        throw StateError(QStringLiteral("请先登录。"));
    RequestOptions options;
    options.headers = {{"Authorization", "Bearer " + token->toUtf8()}};
    co_return options;
}

// The reference leads to the object that `response` hands out, so callers keep the response in a
// local for as long as they read the result and copy what they return.
const Json& requiredObject(const HttpResponse& response)
{
    const Json* body = response.jsonObject();
    if (!body)
        throw FormatError(QStringLiteral("Expected JSON object"));
    return *body;
}

QStringList textItems(const Json& reply)
{
    const Json* tags = jsonMember(reply, "tags");
    if (!tags || !tags->is_array())
        throw FormatError(QStringLiteral("Expected a list of tags"));
    QStringList result;
    for (const Json& item : *tags) {
        // Items of other types are dropped without an error: ["a", 3, "b"] gives a and b. A
        // missing or non-list "tags" fails the whole read.
        if (item.is_string())
            result.append(fromStd(item.get<std::string>()));
    }
    return result;
}

bool isSuccess(const Json& reply)
{
    return jsonOptionalString(reply, "status") == QStringLiteral("success");
}

QCoro::Task<QUrl> ticketPage(QString ticketPath, Json body)
{
    const ticket_pages::Ticket ticket =
        co_await ticket_pages::requestTicket(ApiClient::dio(), ticketPath, std::move(body), kOpenPath);
    QUrl url = ticket.pageUrl;
    co_return url;
}

} // namespace

QCoro::Task<Json> dictionaryEntry(QString wordId)
{
    // Built before the token is read, so a refused id fails first, even when nobody is logged in.
    const QString path = QStringLiteral("/api/v1/examples/dictionary/") + segment(wordId);
    const RequestOptions options = co_await storedTokenOptions();
    const HttpResponse response = co_await ApiClient::dio().get(path, options);
    const Json* word = jsonMember(requiredObject(response), "word");
    if (!word || !word->is_object())
        throw FormatError(QStringLiteral("Expected JSON object"));
    Json entry = *word;
    co_return entry;
}

QCoro::Task<QUrl> wordPage(QString wordId, QString language)
{
    Json body = {{"wordId", toStd(wordId)}, {"language", toStd(language)}};
    co_return co_await ticketPage(QStringLiteral("/api/v1/article/word-ticket"), std::move(body));
}

OriginalTextSource OriginalTextSource::forCard(QString cardId, QString moduleElementId)
{
    // The word fields stay empty. With an empty `cardId` cardMode() is false, so originalPage
    // would take the example path, where segment() refuses the empty word id.
    OriginalTextSource source;
    source.cardId = std::move(cardId);
    source.moduleElementId = std::move(moduleElementId);
    return source;
}

OriginalTextSource OriginalTextSource::forExample(QString wordId, QString anchorId)
{
    OriginalTextSource source;
    source.wordId = std::move(wordId);
    source.anchorId = std::move(anchorId);
    return source;
}

namespace {

// The keys that name the text in the card-mode requests.
Json cardKeys(const OriginalTextSource& source)
{
    return {{"cardId", toStd(source.cardId)}, {"moduleElementId", toStd(source.moduleElementId)}};
}

} // namespace

QCoro::Task<Json> originalPage(OriginalTextSource source, std::optional<int> page)
{
    RequestOptions options = co_await storedTokenOptions();
    HttpResponse response;
    if (source.cardMode()) {
        Json body = cardKeys(source);
        if (page)
            body["page"] = *page;
        response = co_await ApiClient::dio().post(QStringLiteral("/api/v1/article/study-original-preview"), body,
                                                  options);
    } else {
        QString path = QStringLiteral("/api/v1/examples/") + segment(source.wordId) + QLatin1Char('/')
            + segment(source.anchorId) + QStringLiteral("/original");
        if (page)
            path += QStringLiteral("?page=") + QString::number(*page);
        response = co_await ApiClient::dio().get(path, options);
    }
    Json reply = requiredObject(response);
    co_return reply;
}

QCoro::Task<QString> translateRow(OriginalTextSource source, QString rowId, Json page, CancelToken cancel)
{
    Json body = source.cardMode() ? cardKeys(source)
                                  : Json{{"wordId", toStd(source.wordId)}, {"anchorId", toStd(source.anchorId)}};
    body["sentenceId"] = toStd(rowId);
    body["page"] = std::move(page);
    RequestOptions options;
    options.receiveTimeout = std::chrono::seconds(35);
    options.cancel = cancel;
    const HttpResponse response =
        co_await ApiClient::dio().post(QStringLiteral("/api/v1/article/study-original-translation"), body, options);
    const Json& reply = requiredObject(response);
    const std::optional<QString> translation = jsonOptionalString(reply, "chineseTranslation");
    // The check is on the visible text, while the HTML is what goes back: a reply holding just an
    // empty paragraph counts as no translation.
    if (!isSuccess(reply) || !translation || plainText(*translation).isEmpty())
        throw FormatError(QStringLiteral("No translation"));
    QString html = *translation;
    co_return html;
}

QCoro::Task<QUrl> coursePage(OriginalTextSource source)
{
    if (source.cardMode())
        co_return co_await ticketPage(QStringLiteral("/api/v1/article/study-original-ticket"), cardKeys(source));
    // In example mode the sentence is named by its anchor id alone; the word id is not sent.
    Json body = {{"sentenceId", toStd(source.anchorId)}};
    co_return co_await ticketPage(QStringLiteral("/api/v1/article/sentence-ticket"), std::move(body));
}

bool canTranslate(const Json& row)
{
    // \A and \z tie the match to the whole id; with $ in place of \z an id followed by a line
    // break would pass as well.
    static const QRegularExpression id(QStringLiteral("\\A[a-fA-F0-9]{24}\\z"));
    const std::optional<QString> rowId = jsonOptionalString(row, "id");
    const std::optional<QString> text = jsonOptionalString(row, "text");
    return rowId && id.match(*rowId).hasMatch() && text && !text->trimmed().isEmpty();
}

QString translationText(const Json& row)
{
    return plainText(jsonOptionalString(row, "translation").value_or(QString()));
}

QString plainText(const QString& html)
{
    return html::fragmentText(html).trimmed();
}

bool hasArabicLetter(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The gaps between the ranges are deliberate limits of the test: the stretching stroke
        // U+0640, the vowel marks from U+064B and the digits U+0660 to U+0669 are no letters. A
        // text of Arabic digits alone gives false, one with U+0628 gives true.
        if ((u >= 0x0620 && u <= 0x063F) || (u >= 0x0641 && u <= 0x064A) || (u >= 0x066E && u <= 0x06D3)
            || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08C9))
            return true;
    }
    return false;
}

QCoro::Task<QStringList> exampleTags()
{
    const RequestOptions options = co_await storedTokenOptions();
    const HttpResponse response = co_await ApiClient::dio().get(QStringLiteral("/api/v1/examples/saved/tags"), options);
    QStringList tags = textItems(requiredObject(response));
    co_return tags;
}

QCoro::Task<void> saveExample(QString wordId, QString exampleId, QString tag, QString note)
{
    const QString path = QStringLiteral("/api/v1/examples/") + segment(wordId) + QLatin1Char('/') + segment(exampleId)
        + QStringLiteral("/save");
    const RequestOptions options = co_await storedTokenOptions();
    Json body = {{"tag", toStd(tag)}, {"note", toStd(note)}};
    const HttpResponse response = co_await ApiClient::dio().post(path, body, options);
    // Read without requiredObject, so that a reply that is no object ends in the same StateError
    // as one without success, and not in a FormatError.
    const Json* reply = response.jsonObject();
    if (!reply || !isSuccess(*reply))
        throw StateError(QStringLiteral("收藏失败。"));
}

std::optional<QString> failedReplyMessage(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the way to get at the type of a held exception, so `error` must not be
        // null. Other exception types end in the catch-all below and give nothing.
        std::rethrow_exception(error);
    } catch (const RequestError& failure) {
        if (failure.response()) {
            if (const Json* body = failure.response()->jsonObject())
                return jsonOptionalString(*body, "message");
        }
    } catch (...) {
    }
    return std::nullopt;
}

QString exampleFailureText(const std::exception_ptr& error)
{
    // The order sets which text wins: the service's own message, then the text of a StateError
    // such as "请先登录。", then a general line.
    if (auto text = failedReplyMessage(error))
        return *text;
    if (auto own = stateErrorText(error))
        return *own;
    return QStringLiteral("请求失败，请重试。");
}

std::optional<QString> acceptedExampleTag(const QString& text)
{
    const QString tag = text.trimmed();
    // size() counts UTF-16 units, so 80 common Chinese characters pass, while a character outside
    // the basic plane uses up two of the 80.
    if (tag.isEmpty() || tag.size() > 80)
        return std::nullopt;
    return tag;
}

QCoro::Task<QStringList> questionTags()
{
    const HttpResponse response = co_await ApiClient::dio().get(QStringLiteral("/api/v1/examples/reports/saved/tags"));
    QStringList tags = textItems(requiredObject(response));
    co_return tags;
}

QCoro::Task<void> saveQuestion(QString id, QString tag)
{
    const QString path = QStringLiteral("/api/v1/examples/reports/note/") + segment(id) + QStringLiteral("/save");
    // The doubled braces matter: an inner pair that starts with a string makes the object {"tag":
    // ...}, while single braces would make a list of two texts.
    Json body = {{"tag", toStd(tag)}};
    const HttpResponse response = co_await ApiClient::dio().post(path, body);
    if (!isSuccess(requiredObject(response)))
        throw FormatError(QStringLiteral("Save not confirmed"));
}

QString questionFailureText(const std::exception_ptr& error)
{
    // Texts of local errors are not shown: a refused id and an unconfirmed save both give the
    // general line.
    return failedReplyMessage(error).value_or(QStringLiteral("保存失败，请重试。"));
}

std::optional<QString> acceptedQuestionTag(const QString& text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty() || tag.size() > 80 || tag.contains(QLatin1Char('<')) || tag.contains(QLatin1Char('>')))
        return std::nullopt;
    return tag;
}

} // namespace qv::card_dialogs
