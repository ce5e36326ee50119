#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace qv {

class NewCardPreview;
class StudyAiLauncher;

// Connects a flashcard screen's AI launcher to the study visit's tutor: the launcher shows the
// conversation's state and opens the tutor dialog on the card shown, one dialog at a time.
class CardAiTutorLink : public QObject {
    Q_OBJECT
public:
    explicit CardAiTutorLink(NewCardPreview& screen);

    bool opening() const { return m_opening; }
    // Opens the tutor on the current card and completes when it is closed.
    static QCoro::Task<void> openAi(QPointer<CardAiTutorLink> self);

private:
    void updateLauncher();

    NewCardPreview& m_screen;
    bool m_opening = false;
};

} // namespace qv
