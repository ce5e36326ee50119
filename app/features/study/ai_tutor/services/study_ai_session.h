#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>

#include <optional>

namespace qv {

// The card AI tutor's conversation for one visit of the study page, shared by every card and
// every opening of the tutor dialog; a question may still be in flight while the learner goes on.
class StudyAiSession : public QObject {
    Q_OBJECT
public:
    static constexpr int maxMessages = 20;

    StudyAiSession() = default;

    // {"role", "content"} maps, oldest first.
    Json messages = Json::array();
    // One map per answered question: {"id": card id} and that card's "front", "back", "display".
    Json targets = Json::array();
    // The session token the conversation belongs to.
    std::optional<QString> owner;
    bool busy = false;
    // An answer or an error arrived while no tutor dialog was open.
    bool unseen = false;
    QString mode = QStringLiteral("fast");
    QString pendingQuestion;
    std::optional<QString> error;
    std::optional<qint64> remaining;
    int openDialogs = 0;

    bool disposed() const { return m_disposed; }
    // Tells the listeners of a change; nothing once disposed.
    void notifyChanged();
    // An answer or a failure arrived: it is unseen unless a dialog shows it.
    void settled();
    void dialogOpened();
    void dialogClosed();
    // Ends the visit: no listener is told of anything afterwards.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    bool m_disposed = false;
};

} // namespace qv
