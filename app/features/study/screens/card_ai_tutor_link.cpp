/*
 * Registers the "aiLauncher" action on a card screen and keeps the launcher's look in step with
 * the tutor session. Running the action starts openAi, which builds the card's faces, shows the
 * dialog and holds m_opening until it closes, so a second start meanwhile returns at once.
 * updateLauncher runs at construction and again on stateChanged.
 */
#include "features/study/screens/card_ai_tutor_link.h"

#include "core/async.h"
#include "core/ui/await_dialog.h"
#include "features/study/answers/ai_card_faces.h"
#include "features/study/controllers/ai_launcher_rules.h"
#include "features/study/screens/card_ai_dialog.h"
#include "features/study/screens/new_card_preview.h"
#include "features/study/screens/new_card_preview_view.h"
#include "features/study/screens/pronunciation_table.h"
#include "features/study/screens/study_ai_launcher.h"
#include "features/study/services/study_ai_session.h"

#include <QDebug>
#include <QWindow>

namespace qv {

CardAiTutorLink::CardAiTutorLink(NewCardPreview& screen)
    : QObject(&screen)
    , m_screen(screen)
{
    QPointer<CardAiTutorLink> self(this);
    NewCardPreview::CardAction action;
    action.enabled = [this] {
        const Flashcard* card = m_screen.currentCard();
        return card && card->id() && m_screen.inputs().ai;
    };
    // The action is handed to the screen, so it goes through a guarded pointer and does nothing
    // once the link is gone.
    action.run = [self] {
        if (self)
            fireAndForget(openAi(self), "card tutor");
    };
    screen.addAction(QStringLiteral("aiLauncher"), std::move(action));
    connect(&screen, &NewCardPreview::stateChanged, this, &CardAiTutorLink::updateLauncher);
    updateLauncher();
}

void CardAiTutorLink::updateLauncher()
{
    // The launcher is looked up by name on each call instead of being cached, so a missing or
    // replaced view is handled.
    NewCardPreviewView* view = m_screen.view();
    auto* launcher = view ? view->findChild<StudyAiLauncher*>(QStringLiteral("aiLauncher")) : nullptr;
    if (!launcher)
        return;
    const StudyAiSession* session = m_screen.inputs().ai.data();
    launcher->setStatus(session ? aiLauncherStatus(session->busy, session->unseen, session->error.has_value())
                                : AiLauncherStatus::idle);
    launcher->setDark(view->state().dark);
    const QWidget* window = m_screen.window();
    launcher->setScale(aiLogoScale(window ? QSizeF(window->size()) : QSizeF(1024, 1024)));
}

// Static with a guarded pointer, because the link can be destroyed while the coroutine waits for
// the dialog.
QCoro::Task<void> CardAiTutorLink::openAi(QPointer<CardAiTutorLink> self)
{
    if (!self || self->m_opening)
        co_return;
    NewCardPreview& screen = self->m_screen;
    const Flashcard* card = screen.currentCard();
    if (!card || !card->id() || !screen.inputs().ai)
        co_return;
    Json faces;
    try {
        faces = answers::aiCardFaces(card, screen.activeWord(), screen.preparation(), &PronunciationTable::transcription);
    } catch (const std::exception& error) {
        qDebug() << "card faces:" << error.what();
        co_return;
    }
    // Everything needed from the raw `card` pointer is taken here, before the coroutine suspends.
    auto dialog = std::make_unique<CardAiDialog>(std::move(faces), screen.inputs().ai, *card->id(),
                                                 screen.view() && screen.view()->state().dark);
    // Set only after the faces were built, so a failure above leaves the launcher usable.
    self->m_opening = true;
    const QPointer<QWidget> page(&screen);
    co_await awaitDialog(page, std::move(dialog));
    // The link is a child of the screen, so a live link also means that m_screen is still valid.
    if (!self)
        co_return;
    self->m_opening = false;
    self->m_screen.refresh();
}

} // namespace qv
