/*
 * Keeps the notes of the current card and runs the requests that load and like them. Every request
 * remembers the generation and the session token before it waits, and its reply is used only if
 * both still match. cardChanged raises the generation, which makes all replies still on their way
 * stale. Likes and saves share one set of busy note ids, so each has to mark its note before it
 * starts and clear the mark afterwards.
 */
#include "features/study/flashcard/controllers/card_notes.h"

#include "core/errors.h"
#include "core/session.h"
#include "features/study/card_dialogs/services/card_dialog_requests.h"
#include "features/study/flashcard/services/card_panel_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace qv {

CardNotes::CardNotes(QObject* parent) : QObject(parent) {}

void CardNotes::cardChanged()
{
    ++m_generation;
    m_notes.clear();
    m_loading = false;
    m_loaded = false;
    // A like or save of the previous card's notes no longer holds any of this card's.
    m_busy.clear();
    Q_EMIT changed();
}

QCoro::Task<void> CardNotes::load(QString cardId)
{
    // The loading flag is set before the first wait, so a second call meanwhile returns here.
    // After a failure both flags are false and the next call tries again.
    if (cardId.isEmpty() || m_loading || m_loaded)
        co_return;
    const QPointer<CardNotes> self(this);
    const quint64 generation = m_generation;
    const QString token = activeAuthToken();
    m_loading = true;
    std::optional<cardPanelService::CardNotesReply> reply;
    try {
        reply = co_await cardPanelService::cardNotes(cardId);
    } catch (...) {
        reply.reset();
    }
    // The object may have been destroyed during the wait, so the pointer is tested before any
    // member is read. For an older generation the loading flag is left alone: it may already
    // belong to the new card's load.
    if (!self || m_generation != generation || !isActiveAuthToken(token))
        co_return;
    m_loading = false;
    if (reply) {
        m_notes = std::move(reply->reports);
        m_notesAtTheEnd = reply->notesAtTheEnd;
        m_loaded = true;
    }
    Q_EMIT changed();
}

QCoro::Task<void> CardNotes::like(qsizetype index)
{
    if (index < 0 || index >= qsizetype(m_notes.size()))
        co_return;
    const QString id = noteText(m_notes[size_t(index)], "id");
    if (id.isEmpty() || m_busy.contains(id))
        co_return;
    const QPointer<CardNotes> self(this);
    const quint64 generation = m_generation;
    // The wanted state is fixed before the wait and sent as a value, not as a toggle.
    const bool liked = !noteFlag(m_notes[size_t(index)], "liked");
    const QString token = activeAuthToken();
    m_busy.insert(id);
    Q_EMIT changed();
    std::optional<cardPanelService::NoteLike> result;
    try {
        result = co_await cardPanelService::likeNote(id, liked);
    } catch (...) {
        result.reset();
    }
    if (!self)
        co_return;
    m_busy.remove(id);
    if (m_generation != generation || !isActiveAuthToken(token))
        co_return;
    if (result) {
        // The index is still valid after the wait: load does nothing once a list is loaded, so
        // within one generation the list is not replaced. The note takes the state and count from
        // the reply.
        Json& note = m_notes[size_t(index)];
        note["liked"] = result->liked;
        note["likes"] = result->likes;
    }
    Q_EMIT changed();
    if (!result)
        Q_EMIT failed(u"点赞操作失败，请重试。"_s);
}

bool CardNotes::beginSave(const QString& noteId)
{
    if (noteId.isEmpty() || m_busy.contains(noteId))
        return false;
    m_busy.insert(noteId);
    Q_EMIT changed();
    return true;
}

// An empty list means there are no tags, while nullopt means the result is out of date. Exceptions
// are not caught here and reach the awaiting caller.
QCoro::Task<std::optional<QStringList>> CardNotes::tags()
{
    const QPointer<CardNotes> self(this);
    const quint64 generation = m_generation;
    const QString token = activeAuthToken();
    QStringList texts = co_await card_dialogs::questionTags();
    if (!self || m_generation != generation || !isActiveAuthToken(token))
        co_return std::nullopt;
    co_return texts;
}

void CardNotes::endSave(const QString& noteId)
{
    // After a change of card the mark is already gone, and no signal is sent.
    if (m_busy.remove(noteId))
        Q_EMIT changed();
}

QString noteText(const Json& note, std::string_view key)
{
    return jsonOptionalString(note, key).value_or(QString());
}

// Only a JSON true counts; 1 or "true" reads as false.
bool noteFlag(const Json& note, std::string_view key)
{
    const Json* value = jsonMember(note, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A missing or non-text message reads as empty and so counts as a question.
bool noteIsQuestion(const Json& note)
{
    const QString message = noteText(note, "message");
    return !message.startsWith(u"笔记"_s) && !message.startsWith(u"联想"_s);
}

} // namespace qv
