#pragma once

#include "core/key_modifiers.h"

#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// One key event as the flashcard screen's shortcuts read it, its modifiers mapped by
// `keyModifiers` (on Linux and Windows Control and Command are both the Ctrl key).
struct FlashcardKey {
    enum class Phase { down, repeat, up };
    int key = 0;
    KeyModifiers modifiers;
    Phase phase = Phase::down;

    bool control() const { return modifiers.has(KeyModifier::control); }
    bool noModifier() const { return modifiers.none(); }
    bool enter() const { return key == Qt::Key_Return || key == Qt::Key_Enter; }
    bool arrow() const { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }
};

// What the screen is in when a key comes.
struct FlashcardKeyState {
    // The screen may take keys at all: it exists and is not disposed, it is visible, its route is
    // on top, the AI tutor is not open and the focus is not inside a dialog, popup or drop-down.
    bool reachable = false;
    bool notesFocused = false;
    bool notesCopyable = false; // answered, notes loaded, a selection made on this card
    bool hasTask = false;
    bool hasCard = false;
    bool choiceCard = false;  // multiple choice
    bool genderCard = false;  // gender or grammar choice
    bool conjugation = false;
    bool arrayCard = false;
    bool listening = false;
    bool hasRows = false;
    bool keyboardCard = false; // the card takes keyboard answers and has an active word
    bool submitLocked = false;
    bool skipping = false;
    bool openingPrevious = false;
    bool answered = false;
    bool correct = false;
    bool canRestart = false;
    bool answerFocused = false;       // the answer field, or on a row card one of its fields
    bool currentFieldFocused = false; // the answer field, or the row field that last had the focus
    bool composing = false;           // a composing region in the answer field or any row field
    bool currentFieldComposing = false;
    // Features that another part of the screen provides; a shortcut for a missing one does nothing.
    bool canSkip = false;
    bool canPlayAudio = false;
    // The options of a choice card, or of a gender card, and the one selected.
    QStringList options;
    QString selected;
};

enum class FlashcardKeyAction {
    submit,
    skipPostpone,   // "postpone42"
    skipMastered,   // "mastered"
    copyConjugation,
    clearField,     // then the focus back into the answer
    focusAnswer,
    restart,
    select,         // `FlashcardKeyDecision::value` becomes the selected option
    caretStart,
    caretEnd,
    playAnswer,
    playWord,
    copyNotes,
};

struct FlashcardKeyDecision {
    bool handled = false; // the key goes no further
    QList<FlashcardKeyAction> actions;
    QString value;

    bool operator==(const FlashcardKeyDecision&) const = default;
};

// The early handler: runs before the focused control sees the key (Enter on choice cards, the
// notes panel's copy).
FlashcardKeyDecision flashcardEarlyKey(const FlashcardKey& key, const FlashcardKeyState& state);
// The shortcut table: runs after the early handler for keys it left alone.
FlashcardKeyDecision flashcardShortcut(const FlashcardKey& key, const FlashcardKeyState& state);
// The option an arrow key selects, or none when nothing moves: Up and Left the previous one, Down
// and Right the next, wrapping; from an option not in the list, the first.
std::optional<QString> moveChoice(const FlashcardKey& key, const QStringList& options, const QString& selected,
                                  bool answeredRight);

} // namespace qv
