#pragma once

#include "core/key_modifiers.h"

#include <QString>
#include <QStringList>

namespace qv {

// The keyboard rules of the dictation screen, apart from the widgets that receive the events.
namespace dictation_keys {

enum class Key { p, i, enter, other };
// Key-down, key-repeat (held down) or key-up.
enum class Phase { down, repeat, up };

// One key event as the rules see it, its modifiers mapped by `keyModifiers`.
struct KeyPress {
    Key key = Key::other;
    Phase phase = Phase::down;
    KeyModifiers modifiers;
};

// What the screen is doing when the event arrives.
struct ScreenState {
    bool mounted = true;
    bool openingOriginal = false;
    // Nothing (a dialog, another page) lies above the screen.
    bool onTop = true;
    bool hasSentence = true;
    bool revealed = false;
    bool saving = false;
    bool tooEasyRunning = false;
    // An input-method composition is under way in the answer field.
    bool composing = false;
};

enum class Action {
    none,
    toggleAudio,
    confirmTooEasy,
    next,
    submit,
};

struct Decision {
    bool handled = false;
    Action action = Action::none;

    bool operator==(const Decision&) const = default;
};

// The screen's shortcuts: Ctrl+P plays or pauses, Ctrl+I marks a revealed sentence too easy,
// Ctrl+Enter moves on from it. The action runs on key-down only; repeats and key-ups of a
// handled shortcut are swallowed.
Decision shortcut(const KeyPress& press, const ScreenState& state);
// The answer field's keys: the shortcuts first; Enter alone submits (never a line break), while
// Enter with a modifier or during a composition is left to the field.
Decision answerKey(const KeyPress& press, const ScreenState& state);

// The character keys: the shadda for Arabic, else the German and French letters after "¨".
QStringList characterKeys(bool arabic);

// The answer field after a character key.
struct Edit {
    QString text;
    int caret = 0;
    // False when the key does nothing: the field keeps its text and selection.
    bool changed = true;

    bool operator==(const Edit&) const = default;
};

// "¨" turns the character before a collapsed caret one step along its accent cycle (a → ä → à);
// any other key replaces the selection. A selection end below 0 means the end of the text.
Edit insertKey(const QString& text, int selectionStart, int selectionEnd, const QString& key);

} // namespace dictation_keys

} // namespace qv
