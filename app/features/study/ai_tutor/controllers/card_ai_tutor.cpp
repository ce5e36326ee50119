/*
 * Runs one tutor question from the typed text to a stored answer, and prepares finished
 * conversations for saving as notes. ask() takes over the session, marks it busy, then waits in
 * turn for the token, the consent and the reply, checking after each wait that session and sign-in
 * are still the same. A success appends one target and two messages together, which is what lets
 * the other helpers pair them by position. A failure leaves the conversation as it was and keeps
 * the question for another try.
 */
#include "features/study/ai_tutor/controllers/card_ai_tutor.h"

#include "core/errors.h"
#include "core/html/answer_document.h"
#include "core/network/ai_question.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/ai_tutor/services/study_ai_session.h"

#include <QRegularExpression>

#include <chrono>

namespace qv::card_ai {

using namespace Qt::StringLiterals;

namespace {

const QString kNoAnswer = u"AI未返回回答，请重试。"_s;

bool current(const QPointer<StudyAiSession>& session)
{
    // The pointer turns null when the session is destroyed, which can happen during any wait in
    // ask().
    return session && !session->disposed();
}

// The question ends without an outcome to show: the field keeps it for another try.
void endQuietly(const QPointer<StudyAiSession>& session)
{
    if (!current(session))
        return;
    session->busy = false;
    session->notifyChanged();
}

} // namespace

bool isWhyQuestion(const QString& question)
{
    // The anchors demand the whole text: "为什么？" matches, "为什么呢" does not.
    static const QRegularExpression why(u"\\A为什么[？?]?\\z"_s);
    return why.match(question.trimmed()).hasMatch();
}

QList<std::pair<QString, Json>> candidates(const Json& targets, int n)
{
    QList<std::pair<QString, Json>> result;
    if (!targets.is_array())
        return result;
    // A negative n counts as 0, so the cast to size_t cannot turn it into a huge limit.
    for (size_t i = 0; i < targets.size() && i < size_t(qMax(0, n)); ++i) {
        const Json& target = targets[i];
        const QString id = target.is_object() ? jsonOptionalString(target, "id").value_or(QString()) : QString();
        // Targets A, B, A with n = 3 give two entries: A holding the third target, then B.
        const auto found = std::find_if(result.begin(), result.end(), [&id](const auto& entry) { return entry.first == id; });
        if (found != result.end())
            found->second = target;
        else
            result.append({id, target});
    }
    return result;
}

bool duplicateFront(const QList<std::pair<QString, Json>>& candidates, const QString& id)
{
    // A missing front reads as an empty string, so two cards without one count as duplicates.
    const auto front = [](const Json& target) { return jsonOptionalString(target, "front").value_or(QString()); };
    const auto self = std::find_if(candidates.begin(), candidates.end(), [&id](const auto& entry) { return entry.first == id; });
    if (self == candidates.end())
        return false;
    return std::any_of(candidates.begin(), candidates.end(), [&](const auto& entry) {
        return entry.first != id && front(entry.second) == front(self->second);
    });
}

bool ownedByCurrentSession(const StudyAiSession& session)
{
    // An empty owner is refused, so being signed out never counts as owning the conversation.
    return session.owner && !session.owner->isEmpty() && *session.owner == activeAuthToken();
}

void clearConversation(StudyAiSession& session)
{
    session.messages = Json::array();
    session.targets = Json::array();
    session.error.reset();
}

void adoptSession(StudyAiSession& session)
{
    // While a question is in flight the owner stays, because ask() compares it with its token when
    // the reply arrives.
    if (session.busy || session.owner == std::optional<QString>(activeAuthToken()))
        return;
    clearConversation(session);
    session.pendingQuestion.clear();
    session.owner = activeAuthToken();
}

QCoro::Task<void> ask(QPointer<StudyAiSession> session, Question question, ConsentCheck consent, StillShown shown)
{
    if (!current(session) || session->busy || question.text.isEmpty())
        co_return;
    // Another sign-in's conversation is never sent along.
    adoptSession(*session);
    // Questions and answers both count here, two messages for each finished question.
    if (session->messages.size() >= size_t(StudyAiSession::maxMessages)) {
        session->error = u"本轮对话已达到10个问题，请开始新对话。"_s;
        session->notifyChanged();
        co_return;
    }
    Json target = {{"id", toStd(question.cardId)}};
    if (question.faces.is_object()) {
        for (const auto& [key, value] : question.faces.items())
            target[key] = value;
    }
    // Set before the first wait, so a second call made meanwhile stops at the guard above.
    session->busy = true;
    session->mode = question.mode;
    session->error.reset();
    session->pendingQuestion = question.text;
    session->notifyChanged();

    // The question goes into a copy; the session's own messages grow only once an answer has
    // arrived, so a failure leaves no question without its answer.
    Json outgoing = session->messages;
    outgoing.push_back({{"role", "user"}, {"content", toStd(question.text)}});
    Json body = {{"flashcard", toStd(question.cardId)}, {"messages", outgoing}, {"mode", toStd(question.mode)}};

    QString token;
    try {
        token = co_await storedSessionToken();
        if (!current(session) || !shown() || token != activeAuthToken()) {
            endQuietly(session);
            co_return;
        }
        const bool agreed = co_await consent(token);
        if (!current(session) || !agreed || !shown() || token != activeAuthToken() || session->owner != token) {
            endQuietly(session);
            co_return;
        }
        // From here on shown() is no longer asked: the answer is kept even if the dialog was
        // closed during the wait.
        const AiAnswer answer = co_await askAi(u"/api/v1/examples/ai/ask"_s, token, std::move(body), std::chrono::seconds(180));
        // The reply is kept only for the conversation of the sign-in that asked.
        if (!current(session) || token != activeAuthToken() || session->owner != token) {
            endQuietly(session);
            co_return;
        }
        const QString cleaned = html::cleanAnswer(answer.answer);
        // An answer of markup without any text counts as no answer; the throw lands in the handler
        // below, which shows its message.
        if (html::fragmentText(cleaned).trimmed().isEmpty())
            throw StateError(kNoAnswer);
        // No wait separates these appends, so targets[i] belongs to messages[2i] and messages[2i +
        // 1].
        session->targets.push_back(target);
        session->messages.push_back({{"role", "user"}, {"content", toStd(question.text)}});
        session->messages.push_back({{"role", "assistant"}, {"content", toStd(cleaned)}});
        session->remaining = answer.remaining;
        session->pendingQuestion.clear();
        session->settled();
    } catch (...) {
        if (!current(session))
            co_return;
        // An empty token means that reading it failed, and that error is shown. With a token, a
        // changed sign-in ends the question without a message.
        if (!token.isEmpty() && (token != activeAuthToken() || session->owner != token)) {
            endQuietly(session);
            co_return;
        }
        session->error = aiFailureText(std::current_exception());
        session->settled();
    }
}

Json noteMessages(const Json& messages, int questions)
{
    Json result = Json::array();
    if (!messages.is_array())
        return result;
    // For 2 questions up to 4 messages are copied; a shorter conversation simply ends earlier.
    for (size_t i = 0; i < messages.size() && i < size_t(2 * qMax(0, questions)); ++i) {
        const Json& message = messages[i];
        result.push_back({{"role", toStd(jsonOptionalString(message, "role").value_or(QString()))},
                          {"content", toStd(jsonOptionalString(message, "content").value_or(QString()))}});
    }
    return result;
}

QCoro::Task<void> saveNote(QString cardId, Json messages)
{
    Json body = {{"flashcard", toStd(cardId)}, {"messages", std::move(messages)}};
    const HttpResponse response = co_await ApiClient::dio().post(u"/api/v1/examples/reports/ai-note"_s, std::move(body));
    const Json* reply = response.jsonObject();
    // A reply that is not a JSON object, or has another status or none, counts as a failure.
    if (!reply || jsonOptionalString(*reply, "status") != u"success"_s)
        throw StateError(u"保存失败，请重试"_s);
}

} // namespace qv::card_ai
