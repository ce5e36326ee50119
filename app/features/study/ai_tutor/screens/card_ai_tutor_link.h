#pragma once

#include "features/study/ai_tutor/controllers/ai_launcher_rules.h"
#include "features/study/ai_tutor/screens/study_ai_launcher.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class NewCardPreview;

// Connects a flashcard screen's AI launcher to the study visit's tutor: the launcher shows the
// conversation's state and opens the tutor dialog on the card shown, one dialog at a time.
class CardAiTutorLink : public QObject {
    Q_OBJECT
public:
    explicit CardAiTutorLink(NewCardPreview& screen);

    bool opening() const { return m_opening; }
    const AiLauncherDrag& drag() const { return m_drag; }
    // The launcher drawn over the body once it has been dragged out of the card; null before.
    StudyAiLauncher* floatingLauncher() const { return m_floating; }
    // Opens the tutor on the current card and completes when it is closed.
    static QCoro::Task<void> openAi(QPointer<CardAiTutorLink> self);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateLauncher();
    StudyAiLauncher* cardLauncher() const;
    QWidget* body() const;
    double scale() const;
    void startDrag(const QPoint& global);
    void endDrag(bool cancelled);

    NewCardPreview& m_screen;
    bool m_opening = false;
    AiLauncherDrag m_drag;
    // A press on a launcher that may still become a drag.
    std::optional<QPoint> m_pressedAt;
    QPointer<StudyAiLauncher> m_floating;
};

} // namespace qv
