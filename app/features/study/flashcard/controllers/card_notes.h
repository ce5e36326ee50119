#pragma once

#include "core/json.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

// The notes and questions of the card a flashcard screen shows: loaded once per card after an
// answer, liked in place, saved under a tag. A like and a save of the same note never run at
// once. Replies for a previous card (or a screen that is gone) are dropped without a message.
class CardNotes : public QObject {
    Q_OBJECT
public:
    explicit CardNotes(QObject* parent = nullptr);

    const std::vector<Json>& notes() const { return m_notes; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool notesAtTheEnd() const { return m_notesAtTheEnd; }
    bool busy(const QString& noteId) const { return m_busy.contains(noteId); }
    quint64 generation() const { return m_generation; }

    // Loads the card's list unless it is loaded or loading; a failure leaves it to the next try.
    QCoro::Task<void> load(QString cardId);
    // Flips the like of the note at `index`; a failure is reported as "点赞操作失败，请重试。".
    QCoro::Task<void> like(qsizetype index);

    // Saving a note: `beginSave` marks it busy (false when a like or save of it runs), `tags`
    // loads the user's tags (none when the card changed meanwhile), `endSave` clears the mark.
    bool beginSave(const QString& noteId);
    QCoro::Task<std::optional<QStringList>> tags();
    void endSave(const QString& noteId);

    // Another card: the list and its flags are forgotten.
    void cardChanged();

Q_SIGNALS:
    void changed();
    void failed(const QString& text);

private:
    quint64 m_generation = 0;
    std::vector<Json> m_notes;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_notesAtTheEnd = true;
    QSet<QString> m_busy;
};

// Reading a note: its text fields (the empty text for a missing or non-text value).
QString noteText(const Json& note, std::string_view key);
bool noteFlag(const Json& note, std::string_view key);
// "笔记…" and "联想…" are notes; every other message is a question.
bool noteIsQuestion(const Json& note);

} // namespace qv
