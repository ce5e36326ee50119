/*
 * Watches the whole application's events and turns key events in the card screen's window into
 * actions on that screen. A key event passes a gate, is reduced to a plain key value, and is
 * weighed with a fresh snapshot of the screen by decision functions that touch no widget here;
 * only then are the chosen actions run. Input method events take a separate path that just
 * remembers which object is composing, and later snapshots read that. A press can arrive twice,
 * first as a shortcut override that only claims the key, then as the press that acts.
 */
#include "features/study/flashcard/screens/flashcard_key_filter.h"

#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/screens/card_notes_panel.h"
#include "features/study/flashcard/screens/card_panels.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv {

namespace {

FlashcardKey keyOf(const QKeyEvent& event)
{
    FlashcardKey key;
    key.key = event.key();
    key.modifiers = keyModifiers(event);
    // The release is tested first because a held key also sends releases marked as auto-repeat;
    // those count as up, not repeat. A shortcut override is not a release, so it gets the same
    // phase as the press that follows it.
    if (event.type() == QEvent::KeyRelease)
        key.phase = FlashcardKey::Phase::up;
    else if (event.isAutoRepeat())
        key.phase = FlashcardKey::Phase::repeat;
    return key;
}

} // namespace

FlashcardKeyFilter::FlashcardKeyFilter(NewCardPreview& screen)
    : QObject(&screen)
    , m_screen(&screen)
{
    // Installed on the application rather than the screen, so keys are seen before the focused
    // field or button handles them.
    qApp->installEventFilter(this);
}

FlashcardKeyFilter::~FlashcardKeyFilter()
{
    qApp->removeEventFilter(this);
}

bool FlashcardKeyFilter::takesKeysFrom(QObject* watched) const
{
    NewCardPreview* screen = m_screen;
    if (!screen || screen->disposed() || !screen->isVisible() || !screen->onTop())
        return false;
    // A dialog, popup or drop-down keeps its keys.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // Qt also sends a key to the window object before the widget. That object is not a QWidget, so
    // it fails this cast and the key is not acted on twice.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || widget->window() != screen->window())
        return false;
    // With no focused widget the screen still takes its keys; focus in another window turns them
    // away.
    const QWidget* focus = QApplication::focusWidget();
    return !focus || focus->window() == screen->window();
}

bool FlashcardKeyFilter::composing(const QObject* field) const
{
    // The null test matters: with no composition running, a missing field would otherwise equal
    // the empty marker and count as composing.
    return field && m_composing == field;
}

// Built anew for every key event, so a decision never rests on an older card or focus. Without a
// screen the default state is returned, with reachable left unset here.
FlashcardKeyState FlashcardKeyFilter::state() const
{
    FlashcardKeyState s;
    const NewCardPreview* screen = m_screen;
    if (!screen)
        return s;
    const NewCardPreviewView* view = screen->view();
    const Flashcard* card = screen->currentCard();
    s.reachable = true;
    if (const CardPanels* panels = screen->panels()) {
        s.notesFocused = panels->notesPanel() && panels->notesPanel()->focused();
        s.notesCopyable = panels->notesCopyable();
    }
    s.hasTask = bool(screen->inputs().task) || bool(screen->inputs().reviewTask);
    s.hasCard = card != nullptr;
    s.choiceCard = answers::multiCard(card);
    s.genderCard = answers::genderCard(card);
    s.conjugation = answers::conjugation(card);
    s.arrayCard = answers::arrayCard(card);
    s.listening = answers::listening(card);
    s.hasRows = !screen->preparation().rows.isEmpty();
    s.keyboardCard = screen->keyboardCardSupported();
    s.submitLocked = screen->submitLocked();
    s.skipping = screen->skipping();
    s.openingPrevious = screen->openingPrevious();
    s.answered = screen->answered();
    s.correct = screen->correct();
    s.canRestart = screen->canRestartCard();
    s.canSkip = screen->actionEnabled(QStringLiteral("postpone42"));
    s.canPlayAudio = screen->actionEnabled(QStringLiteral("playAnswer")) || screen->actionEnabled(QStringLiteral("playWord"));
    s.answerFocused = view->answerHasFocus();
    const QWidget* current = view->activeAnswerField();
    s.currentFieldFocused = current && current->hasFocus();
    s.currentFieldComposing = composing(current);
    // This covers fields beyond the active one: a composition in the second conjugation field
    // while the first is active sets composing but not currentFieldComposing.
    s.composing = composing(view->answerLine()) || composing(view->answerLines());
    if (const ConjugationForm* form = view->conjugationForm()) {
        for (const QLineEdit* field : form->fields())
            s.composing = s.composing || composing(field);
    }
    // A choice card wins over a gender card, the same order the select action uses, so the value
    // picked from these options goes back to the matching setter.
    if (s.choiceCard) {
        s.options = screen->preparation().options;
        s.selected = screen->choice();
    } else if (s.genderCard) {
        s.options = answers::genderChoices(card);
        s.selected = screen->gender();
    }
    return s;
}

bool FlashcardKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // Handled before the gate, so the marker stays right even while the screen takes no keys. An
    // empty preedit ends only its own object's composition: if field A is composing and B sends an
    // empty one, A stays marked. The event always goes on to the field.
    case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        if (!im->preeditString().isEmpty())
            m_composing = watched;
        else if (m_composing == watched)
            m_composing = nullptr;
        return false;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    if (!takesKeysFrom(watched))
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const FlashcardKey key = keyOf(*keyEvent);
    const FlashcardKeyState s = state();
    // The early table has first say; the shortcut table is asked only about keys it leaves
    // unhandled.
    FlashcardKeyDecision decision = flashcardEarlyKey(key, s);
    if (!decision.handled)
        decision = flashcardShortcut(key, s);
    // While a composition runs, Enter belongs to the input method; a held Enter acts once; on a
    // choice card the arrows choose only through the table (not while the submit is locked).
    const bool swallowed = !decision.handled
        && ((key.enter() && (s.currentFieldComposing || key.phase == FlashcardKey::Phase::repeat))
            || (key.arrow() && (s.choiceCard || s.genderCard)));
    // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
    // shortcut. Nothing is run here, or one press would act twice. A swallowed key is claimed too,
    // so it cannot reach a shortcut either.
    if (event->type() == QEvent::ShortcutOverride) {
        // A key the screen takes is not a shortcut of some control.
        if (decision.handled || swallowed)
            event->accept();
        return decision.handled || swallowed;
    }
    // A handled key is consumed even if its action list is empty.
    if (decision.handled) {
        run(decision);
        return true;
    }
    return swallowed;
}

// Runs the actions in list order; they share the decision's single value.
void FlashcardKeyFilter::run(const FlashcardKeyDecision& decision)
{
    NewCardPreview* screen = m_screen;
    if (!screen)
        return;
    NewCardPreviewView* view = screen->view();
    for (const FlashcardKeyAction action : decision.actions) {
        // Looked up again for each action, since an earlier one may have changed the active field.
        // At most one of the two casts succeeds, and with neither the field edits do nothing.
        QWidget* field = view->activeAnswerField();
        auto* line = qobject_cast<QLineEdit*>(field);
        auto* lines = qobject_cast<QPlainTextEdit*>(field);
        switch (action) {
        case FlashcardKeyAction::submit:
            screen->keyboardSubmit();
            break;
        case FlashcardKeyAction::copyConjugation:
            if (ConjugationForm* form = view->conjugationForm())
                form->copyFirstRow();
            break;
        case FlashcardKeyAction::clearField:
            if (line)
                line->clear();
            if (lines)
                lines->clear();
            view->focusAnswer();
            break;
        case FlashcardKeyAction::focusAnswer:
            view->focusAnswer();
            break;
        case FlashcardKeyAction::restart:
            screen->restartCard();
            break;
        case FlashcardKeyAction::select:
            if (answers::multiCard(screen->currentCard())) {
                // The screen holds the choice and the option widget shows it, so both are set; the
                // widget may be absent.
                screen->setChoice(decision.value);
                if (view->multiOptions())
                    view->multiOptions()->setSelected(decision.value);
            } else {
                screen->setGender(decision.value);
                if (view->genderOptions())
                    view->genderOptions()->setSelected(decision.value);
            }
            // The next Enter submits the choice.
            view->primaryButton()->setFocus();
            break;
        case FlashcardKeyAction::caretStart:
        case FlashcardKeyAction::caretEnd: {
            // The end position is the text's length: for a four-letter answer the caret goes to 4,
            // after the last letter. Both calls also drop any selection.
            const bool start = action == FlashcardKeyAction::caretStart;
            if (line)
                line->setCursorPosition(start ? 0 : int(line->text().size()));
            if (lines)
                lines->moveCursor(start ? QTextCursor::Start : QTextCursor::End);
            break;
        }
        case FlashcardKeyAction::playAnswer:
            screen->runAction(QStringLiteral("playAnswer"));
            break;
        case FlashcardKeyAction::playWord:
            screen->runAction(QStringLiteral("playWord"));
            break;
        case FlashcardKeyAction::skipPostpone:
            screen->runAction(QStringLiteral("postpone42"));
            break;
        case FlashcardKeyAction::skipMastered:
            screen->runAction(QStringLiteral("mastered"));
            break;
        case FlashcardKeyAction::copyNotes:
            if (CardPanels* panels = screen->panels())
                panels->copyNotes();
            break;
        }
    }
}

} // namespace qv
