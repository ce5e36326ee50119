#pragma once

#include "core/json.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

namespace qv {

class StudyAiSession;

// The card AI tutor's rules and requests over the study visit's StudyAiSession; the tutor dialog
// shows them.
namespace card_ai {

inline constexpr int maxQuestionLength = 2000;

// A question that is "为什么" alone (with an optional "？" or "?") also shows its card's front.
bool isWhyQuestion(const QString& question);

// The distinct cards asked about in the first `n` questions, by first appearance; a later target
// of the same card replaces the earlier one in its place.
QList<std::pair<QString, Json>> candidates(const Json& targets, int n);
// Another candidate has the same "front" as the one of `id`.
bool duplicateFront(const QList<std::pair<QString, Json>>& candidates, const QString& id);

// The conversation is still the session token's: the session has an owner and it is the signed-in one.
bool ownedByCurrentSession(const StudyAiSession& session);
// A conversation of another sign-in (and not in flight) is dropped and the session taken over by
// the current one.
void adoptSession(StudyAiSession& session);
// Empties the conversation (messages, targets, error).
void clearConversation(StudyAiSession& session);

struct Question {
    QString text;    // trimmed, not empty
    QString mode;    // "fast" or "deep"
    QString cardId;  // the card on screen
    Json faces;      // its card faces
};
using ConsentCheck = std::function<QCoro::Task<bool>(QString token)>;
using StillShown = std::function<bool()>;

// Asks the question about the card on screen with the conversation so far (POST
// "/api/v1/examples/ai/ask", 180 s for the answer); the answer is cleaned and appended with the
// question and its target. The session keeps the outcome whether or not the dialog is still open;
// nothing is sent, kept or shown for a session token other than the conversation's.
QCoro::Task<void> ask(QPointer<StudyAiSession> session, Question question, ConsentCheck consent, StillShown shown);

// Saves the first `questions` questions with their answers as a private note on the card
// (POST "/api/v1/examples/reports/ai-note"); throws unless the service confirms it.
QCoro::Task<void> saveNote(QString cardId, Json messages);
// The first 2 × `questions` messages, each {"role", "content"} with string values.
Json noteMessages(const Json& messages, int questions);

} // namespace card_ai
} // namespace qv
