/*
 * Turns key and mouse events into dictation actions. A Qt key event is reduced to a plain KeyPress
 * and judged together with a fresh snapshot of the screen's state by the rules in dictation_keys,
 * whose Decision names an action for perform() and says whether the event is used up. There are
 * two ways in: answerKey for keys of the answer field, and eventFilter with playShortcut for keys
 * delivered elsewhere. The filter also takes the focus away when the user presses outside the
 * input widgets.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/async.h"
#include "core/routing/router.h"
#include "features/study/dictation/screens/dictation_answer_field.h"
#include "features/study/dictation/screens/dictation_character_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace qv {

namespace {

using dictation_keys::Action;

// Return and the keypad's Enter become the same key, and letters are matched by key code, so Shift
// or Caps Lock does not change the result.
dictation_keys::KeyPress keyPressOf(const QKeyEvent* event)
{
    dictation_keys::KeyPress press;
    switch (event->key()) {
    case Qt::Key_P:
        press.key = dictation_keys::Key::p;
        break;
    case Qt::Key_I:
        press.key = dictation_keys::Key::i;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press.key = dictation_keys::Key::enter;
        break;
    default:
        press.key = dictation_keys::Key::other;
        break;
    }
    // The release test comes first, so an auto-repeated release still counts as up; repeat is used
    // for presses alone.
    if (event->type() == QEvent::KeyRelease)
        press.phase = dictation_keys::Phase::up;
    else
        press.phase = event->isAutoRepeat() ? dictation_keys::Phase::repeat : dictation_keys::Phase::down;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
#ifdef Q_OS_MACOS
    // Qt reports the Control key as Meta on macOS, and Command as Control.
    press.control = modifiers.testFlag(Qt::MetaModifier);
    press.meta = modifiers.testFlag(Qt::ControlModifier);
#else
    press.control = modifiers.testFlag(Qt::ControlModifier);
    press.meta = modifiers.testFlag(Qt::MetaModifier);
#endif
    press.alt = modifiers.testFlag(Qt::AltModifier);
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    return press;
}

} // namespace

// Read anew for each key event, because saves, dialogs and page changes alter these values between
// two presses.
dictation_keys::ScreenState SentenceDictationPreview::keyState() const
{
    dictation_keys::ScreenState state;
    state.mounted = isVisible();
    state.openingOriginal = m_openingOriginal;
    state.onTop = isOnTop();
    state.hasSentence = m_controller && m_controller->current().has_value();
    state.revealed = m_controller && m_controller->revealed();
    state.saving = m_saving;
    state.tooEasyRunning = m_tooEasyRunning;
    state.composing = m_answer->isComposing();
    return state;
}

bool SentenceDictationPreview::isOnTop() const
{
    if (m_dialog)
        return false;
    // The screen's own window may itself be modal and does not count as covering the screen.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return false;
    const Router* router = Router::of(this);
    // Without a router there is no page stack that could cover the screen, so it counts as on top.
    return !router || router->isOnTop(this);
}

void SentenceDictationPreview::perform(Action action)
{
    // The two coroutine actions are started without waiting, as an event handler cannot await
    // them; their own guards turn away a second start.
    switch (action) {
    case Action::none:
        break;
    case Action::toggleAudio:
        toggleAudio();
        break;
    case Action::confirmTooEasy:
        fireAndForget(confirmTooEasy(), "dictation too easy");
        break;
    case Action::next:
        fireAndForget(next(false), "dictation next");
        break;
    case Action::submit:
        submit();
        break;
    }
}

bool SentenceDictationPreview::answerKey(QKeyEvent* event)
{
    const dictation_keys::Decision decision = dictation_keys::answerKey(keyPressOf(event), keyState());
    if (decision.handled)
        perform(decision.action);
    // Handled can be true with Action::none: the key is then used up although nothing happens.
    return decision.handled;
}

bool SentenceDictationPreview::playShortcut(QObject* watched, QKeyEvent* event)
{
    // With no focused widget the window itself is the one place where the key is judged.
    QWidget* focused = QApplication::focusWidget();
    if (focused == m_answer)
        return false; // the field's own handler sees the event
    // One decision per event: for the widget it is delivered to, not again for its parents.
    if (focused ? watched != focused : watched != window())
        return false;
    const dictation_keys::Decision decision = dictation_keys::shortcut(keyPressOf(event), keyState());
    if (decision.handled)
        perform(decision.action);
    return decision.handled;
}

bool SentenceDictationPreview::isTextField(const QWidget* widget) const
{
    // Climbs from the pressed widget to the screen, so a child inside one of the fields counts as
    // the field. m_keys is included, which lets a press there leave the focus in the answer.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == m_answer || w == m_goal || w == m_keys)
            return true;
        if (w == this)
            break;
    }
    return false;
}

bool SentenceDictationPreview::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Returning true stops the event here, so the focused widget does not also react to a used
        // shortcut.
        if (isVisible())
            return playShortcut(watched, static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress: {
        // A tap outside the two text fields takes the focus away.
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf is false for widgets of other windows, so a press in a dialog leaves the
        // focus alone. The press itself is not used up and still reaches its widget.
        if (widget && isAncestorOf(widget) && !isTextField(widget)) {
            if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
                focused->clearFocus();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
