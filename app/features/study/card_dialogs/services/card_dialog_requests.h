#pragma once

#include "core/json.h"
#include "core/network/http_types.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace qv {

// The requests of the flashcard screen's dialogs. Every id from a reply that goes into a path is
// sent as one percent-encoded segment; an empty id, "." and ".." are refused (FormatError) before
// anything is sent. Requests "with the stored token" read the token kept on the device for each
// request and fail with the StateError "请先登录。" without one.
namespace card_dialogs {

// GET "/api/v1/examples/dictionary/" + id with the stored token: the reply's "word" object.
QCoro::Task<Json> dictionaryEntry(QString wordId);
// POST "/api/v1/article/word-ticket" {"wordId", "language"}: the word's page of the service
// (against the configured base address).
QCoro::Task<QUrl> wordPage(QString wordId, QString language);

// Whose course text the original text dialog shows: a card (card id and the task's module element)
// or an example sentence of a word (word id and the example's id).
struct OriginalTextSource {
    QString cardId;
    QString moduleElementId;
    QString wordId;
    QString anchorId;

    static OriginalTextSource forCard(QString cardId, QString moduleElementId);
    static OriginalTextSource forExample(QString wordId, QString anchorId);
    bool cardMode() const { return !cardId.isEmpty(); }
};

// One page of the course text (any JSON object); "page" is sent only when one is asked for.
// Example mode: GET "/api/v1/examples/" + word id + "/" + anchor id + "/original" with the stored
// token; card mode: POST "/api/v1/article/study-original-preview" (the stored token must be there).
QCoro::Task<Json> originalPage(OriginalTextSource source, std::optional<int> page);
// The AI translation of one row (HTML as received): POST "/api/v1/article/study-original-translation",
// receive time-out 35 s, cancelled through `cancel`. `page` is the loaded reply's "page" (null when absent).
QCoro::Task<QString> translateRow(OriginalTextSource source, QString rowId, Json page, CancelToken cancel);
// The whole courseware as a page of the service (against the configured base address).
QCoro::Task<QUrl> coursePage(OriginalTextSource source);

// A row can be translated: its "id" is 24 hexadecimal characters and its "text" is not blank.
bool canTranslate(const Json& row);
// The plain text of a row's "translation", trimmed.
QString translationText(const Json& row);
// Plain text of an HTML fragment, trimmed.
QString plainText(const QString& html);
// The sentence holds an Arabic letter.
bool hasArabicLetter(const QString& text);

// The "message" text of a failed request whose reply body is a JSON object holding one.
std::optional<QString> failedReplyMessage(const std::exception_ptr& error);

// GET "/api/v1/examples/saved/tags" with the stored token: the text items of "tags".
QCoro::Task<QStringList> exampleTags();
// POST "/api/v1/examples/" + word id + "/" + example id + "/save" {"tag", "note"} with the stored
// token; "收藏失败。" without "status" = "success".
QCoro::Task<void> saveExample(QString wordId, QString exampleId, QString tag, QString note);
// The failure text of the save sentence dialog.
QString exampleFailureText(const std::exception_ptr& error);
// A tag of a saved sentence: 1 to 80 characters after trimming.
std::optional<QString> acceptedExampleTag(const QString& text);

// GET "/api/v1/examples/reports/saved/tags" (session header): the text items of "tags".
QCoro::Task<QStringList> questionTags();
// POST "/api/v1/examples/reports/note/" + id + "/save" {"tag"} (session header); a reply without
// "status" = "success" fails.
QCoro::Task<void> saveQuestion(QString id, QString tag);
// The failure text of the save question dialog.
QString questionFailureText(const std::exception_ptr& error);
// A tag added for a saved question: 1 to 80 characters after trimming, neither "<" nor ">".
std::optional<QString> acceptedQuestionTag(const QString& text);

} // namespace card_dialogs

} // namespace qv
