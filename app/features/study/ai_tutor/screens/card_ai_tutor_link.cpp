/*
 * Joins the tutor launcher in a flashcard screen to the tutor dialog, and lets the launcher be
 * dragged out of the card to float over the page body. Mouse and key events of both launchers pass
 * through one event filter, which feeds the shared drag state; updateLauncher() then redraws both
 * from that state and the session's. A click on either launcher runs the same screen action, which
 * ends in openAi().
 */
#include "features/study/ai_tutor/screens/card_ai_tutor_link.h"

#include "core/async.h"
#include "core/ui/await_dialog.h"
#include "features/study/ai_tutor/models/ai_card_faces.h"
#include "features/study/ai_tutor/controllers/ai_launcher_rules.h"
#include "features/study/ai_tutor/screens/card_ai_dialog.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/flashcard/screens/pronunciation_table.h"
#include "features/study/ai_tutor/screens/study_ai_launcher.h"
#include "features/study/ai_tutor/services/study_ai_session.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

namespace qv {

CardAiTutorLink::CardAiTutorLink(NewCardPreview& screen)
    : QObject(&screen)
    , m_screen(screen)
{
    // The screen holds this action, so the callback checks a guarded pointer in case the link is
    // gone by the time it runs.
    QPointer<CardAiTutorLink> self(this);
    NewCardPreview::CardAction action;
    action.enabled = [this] {
        const Flashcard* card = m_screen.currentCard();
        return card && card->id() && m_screen.inputs().ai;
    };
    action.run = [self] {
        if (self)
            fireAndForget(openAi(self), "card tutor");
    };
    screen.addAction(QStringLiteral("aiLauncher"), std::move(action));
    connect(&screen, &NewCardPreview::stateChanged, this, &CardAiTutorLink::updateLauncher);
    if (StudyAiLauncher* launcher = cardLauncher())
        launcher->installEventFilter(this);
    updateLauncher();
}

// Finds the launcher by object name on each call. The floating one is named differently, so this
// lookup can't return it.
StudyAiLauncher* CardAiTutorLink::cardLauncher() const
{
    NewCardPreviewView* view = m_screen.view();
    return view ? view->findChild<StudyAiLauncher*>(QStringLiteral("aiLauncher")) : nullptr;
}

// The scroll area's parent, not its content: a launcher placed here lies over the card and stays
// put while the card scrolls.
QWidget* CardAiTutorLink::body() const
{
    NewCardPreviewView* view = m_screen.view();
    return view && view->scrollArea() ? view->scrollArea()->parentWidget() : nullptr;
}

double CardAiTutorLink::scale() const
{
    const QWidget* window = m_screen.window();
    return aiLogoScale(window ? QSizeF(window->size()) : QSizeF(1024, 1024));
}

bool CardAiTutorLink::eventFilter(QObject* watched, QEvent* event)
{
    auto* launcher = qobject_cast<StudyAiLauncher*>(watched);
    if (!launcher || !launcher->isEnabled())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The empty place in the card is no button while the launcher floats.
            if (launcher != m_floating && m_drag.floating)
                return true;
            // Kept in global coordinates, so the distance stays right even when the launcher moves
            // under the pointer.
            m_pressedAt = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // With a start distance of 10, a press at (100, 100) and a move to (106, 105) give 6 + 5 =
        // 11 and start a drag; a move to (104, 103) gives 7 and can still end as a click.
        if (!m_drag.dragging && m_pressedAt
            && (global - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            launcher->setDown(false);
            startDrag(*m_pressedAt);
        }
        // Tested again because startDrag() does nothing when there is no body. The move that
        // starts a drag also falls through to here, so the launcher catches up with the pointer at
        // once.
        if (m_drag.dragging) {
            QWidget* area = body();
            m_drag.move(QPointF(global), area ? std::optional<QSizeF>(QSizeF(area->size())) : std::nullopt, scale());
            updateLauncher();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressedAt.reset();
        if (m_drag.dragging) {
            // A drop is no tap.
            launcher->setDown(false);
            endDrag(false);
            return true;
        }
        if (launcher != m_floating && m_drag.floating)
            return true;
        break;
    case QEvent::ShortcutOverride:
        // Escape during a drag cancels the drag, not the page's back key.
        if (m_drag.dragging && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press instead of
            // firing a shortcut; the KeyPress case below then cancels the drag.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (m_drag.dragging && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            endDrag(true);
            return true;
        }
        break;
    case QEvent::Hide:
    case QEvent::FocusOut:
        // A drag interrupted from outside is cancelled.
        if (m_drag.dragging && launcher != m_floating)
            endDrag(true);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CardAiTutorLink::startDrag(const QPoint& global)
{
    QWidget* area = body();
    if (!area)
        return;
    // Created on the first drag and reused after that. The body owns it, and the same event filter
    // lets it be dragged again.
    if (!m_floating) {
        m_floating = new StudyAiLauncher(area);
        m_floating->setObjectName(QStringLiteral("aiLauncherFloating"));
        m_floating->installEventFilter(this);
        QPointer<CardAiTutorLink> self(this);
        connect(m_floating, &QPushButton::clicked, this, [self] {
            if (self)
                self->m_screen.runAction(QStringLiteral("aiLauncher"));
        });
    }
    m_drag.start(QPointF(area->mapFromGlobal(global)), QPointF(global), scale());
    updateLauncher();
}

void CardAiTutorLink::endDrag(bool cancelled)
{
    if (cancelled)
        m_drag.cancel();
    else
        m_drag.end();
    m_pressedAt.reset();
    updateLauncher();
}

void CardAiTutorLink::updateLauncher()
{
    StudyAiLauncher* launcher = cardLauncher();
    if (!launcher)
        return;
    const StudyAiSession* session = m_screen.inputs().ai.data();
    const AiLauncherStatus status =
        session ? aiLauncherStatus(session->busy, session->unseen, session->error.has_value()) : AiLauncherStatus::idle;
    // view() can't be null here, since cardLauncher() found a launcher inside it.
    const bool dark = m_screen.view()->state().dark;
    const double s = scale();
    for (StudyAiLauncher* each : {launcher, m_floating.data()}) {
        if (!each)
            continue;
        each->setStatus(status);
        each->setDark(dark);
        each->setScale(s);
    }
    launcher->setPlaceHolder(m_drag.cardPlaceEmpty());
    if (!m_floating)
        return;
    QWidget* area = body();
    const bool shown = m_drag.showsFloating() && launcher->isVisible() && area;
    m_floating->setVisible(shown);
    m_floating->setEnabled(launcher->isEnabled());
    // The first drag out of the card still belongs to the launcher in the card.
    m_floating->setAttribute(Qt::WA_TransparentForMouseEvents, m_drag.dragging && !m_drag.floating);
    if (shown) {
        // The stored offset is clamped to the body's current size for each placement, so
        // showsFloating() must hold only while an offset is set.
        const QPointF at = clampAiLauncher(*m_drag.offset, QSizeF(area->size()), s);
        m_floating->move(at.toPoint());
        m_floating->raise();
    }
}

// Static with a guarded pointer because the link can be destroyed while the dialog is open; after
// the await, self has to be checked before any member is touched.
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
    auto dialog = std::make_unique<CardAiDialog>(std::move(faces), screen.inputs().ai, *card->id(),
                                                 screen.view() && screen.view()->state().dark);
    if (self->m_drag.dragging)
        self->endDrag(true);
    // Set only once the early exits are past, so a failed attempt doesn't block the next. Nothing
    // suspends between the check at the top and here, so two calls can't both get through.
    self->m_opening = true;
    const QPointer<QWidget> page(&screen);
    co_await awaitDialog(page, std::move(dialog));
    if (!self)
        co_return;
    self->m_opening = false;
    if (self->m_drag.dragging)
        self->endDrag(true);
    // Without an offset nothing can float, and a flag left set would make eventFilter() keep
    // swallowing presses on the launcher in the card.
    if (!self->m_drag.offset)
        self->m_drag.floating = false;
    self->m_screen.refresh();
}

} // namespace qv
