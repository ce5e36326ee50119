#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

class HttpClient;

// The requests behind the "too easy" skips of the flashcard screen: the service-kept choice not to
// confirm a card skip again, and the skip of every card of an English word or phrase.
namespace card_skips {

inline const QString postpone42 = QStringLiteral("postpone42");
inline const QString mastered = QStringLiteral("mastered");

// The flag of the skip settings that switches the confirmation of `action` off: "dontAskSkipAgain42"
// for "postpone42", "dontAskSkipAgain" for "mastered".
QString dontAskFlag(const QString& action);
// Whether the reply of the skip settings asks not to confirm `action`: only a flag that is exactly
// true counts. A reply that is not an object with "status" "success" is a FormatError.
bool dontAsk(const Json& reply, const QString& action);

// GET "/api/v1/study/skip-settings": whether `action` is to be done without confirmation. Throws the
// request's failure, or a FormatError for a refused or malformed reply.
QCoro::Task<bool> fetchDontAsk(HttpClient& client, QString action);
// POST "/api/v1/study/skip-settings" {"action", "value": true}; throws unless the service confirms.
QCoro::Task<void> storeDontAsk(HttpClient& client, QString action);
// POST "/api/v1/study/skip-word-cards" {"taskId", "cardId"}; throws unless the reply holds "status"
// "success" and "saved" true.
QCoro::Task<void> skipWordCards(HttpClient& client, QString taskId, QString cardId);

} // namespace card_skips

} // namespace qv
