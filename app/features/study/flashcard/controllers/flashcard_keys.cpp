/*
 * Maps a key event and a snapshot of the screen to a decision: whether the key is consumed and
 * which actions the screen should run. Nothing is carried out here, so the functions keep no
 * state. flashcardEarlyKey is asked first and flashcardShortcut gets the keys it left alone; in
 * the latter the first matching rule wins, so the order of the rules is part of the behaviour.
 */
#include "features/study/flashcard/controllers/flashcard_keys.h"

namespace qv {

namespace {

// Called without actions it consumes the key and does nothing else.
FlashcardKeyDecision handled(QList<FlashcardKeyAction> actions = {}, QString value = {})
{
    return {true, std::move(actions), std::move(value)};
}

bool plainControl(const FlashcardKey& key)
{
    return key.modifiers.only(KeyModifier::control);
}

} // namespace

FlashcardKeyDecision flashcardEarlyKey(const FlashcardKey& key, const FlashcardKeyState& state)
{
    if (!state.reachable)
        return {};
    if (state.notesFocused) {
        const bool copy = key.key == Qt::Key_C
            && (key.modifiers.only(KeyModifier::control) || key.modifiers.only(KeyModifier::command));
        if (!copy || !state.notesCopyable)
            return {};
        // Repeats and the release are consumed too, but only the first press copies.
        return key.phase == FlashcardKey::Phase::down ? handled({FlashcardKeyAction::copyNotes}) : handled();
    }
    if (!key.enter() || !key.noModifier())
        return {};
    const bool choice = state.choiceCard || state.genderCard;
    // From here on the card is a choice card or there is no card; Enter on other cards is left to
    // the shortcut table.
    if (!choice && state.hasCard)
        return {};
    // Consuming repeat and release keeps a held Enter from reaching the focused control or
    // submitting twice.
    if (key.phase != FlashcardKey::Phase::down || !state.hasCard)
        return handled();
    if (state.keyboardCard && !state.submitLocked && !state.skipping && !state.openingPrevious)
        return handled({FlashcardKeyAction::submit});
    return handled();
}

FlashcardKeyDecision flashcardShortcut(const FlashcardKey& key, const FlashcardKeyState& state)
{
    if (!state.reachable || state.notesFocused || !state.keyboardCard || state.submitLocked || state.skipping
        || key.phase != FlashcardKey::Phase::down)
        return {};
    const bool choice = state.choiceCard || state.genderCard;

    // 1: the skips, once the card has been answered.
    if ((key.key == Qt::Key_M || key.key == Qt::Key_I) && plainControl(key) && state.hasTask && state.answered
        && !state.composing && state.canSkip)
        return handled({key.key == Qt::Key_M ? FlashcardKeyAction::skipPostpone : FlashcardKeyAction::skipMastered});
    // 2 and 3: Enter goes on after a right answer, or checks the answer typed.
    if (key.enter() && key.noModifier() && !choice) {
        // After a right answer Enter works wherever the focus is; before that it needs the answer
        // field, and no composition under way, where Enter may belong to the input method.
        if (state.correct)
            return handled({FlashcardKeyAction::submit});
        if (state.answerFocused && !state.composing)
            return handled({FlashcardKeyAction::submit});
    }
    // 4: the first row into the others (consumed even when nothing is copied).
    if (key.key == Qt::Key_C && key.modifiers.only(KeyModifier::control | KeyModifier::shift) && state.conjugation
        && !state.arrayCard)
        return handled({FlashcardKeyAction::copyConjugation});
    // 5
    if (state.conjugation && !state.hasRows)
        return {};
    // Field shortcuts need Control alone, whereas restart below accepts further modifiers beside
    // it.
    const bool fieldShortcut = !state.correct && !choice && !state.currentFieldComposing && plainControl(key);
    // 6 and 7
    if ((key.key == Qt::Key_D || key.key == Qt::Key_Comma) && fieldShortcut)
        return handled({FlashcardKeyAction::clearField});
    if (key.key == Qt::Key_F && fieldShortcut)
        return handled({FlashcardKeyAction::focusAnswer});
    // 8
    if ((key.key == Qt::Key_R || key.key == Qt::Key_Z) && key.control() && state.canRestart)
        return handled({FlashcardKeyAction::restart});
    // 9 and 10
    if (key.arrow() && choice) {
        // When the choice does not move, the key falls through to rule 11: on a gender card
        // already answered right, Up or Down can still play the answer.
        if (const auto next = moveChoice(key, state.options, state.selected, state.correct))
            return handled({FlashcardKeyAction::select}, *next);
    }
    // 11: the caret, and the audio again.
    if ((key.key == Qt::Key_Up || key.key == Qt::Key_Down) && key.noModifier() && !state.currentFieldComposing) {
        // One press can do two things: on a listening card not yet right, Up moves the caret to
        // the start and plays the word.
        QList<FlashcardKeyAction> actions;
        if (!choice && !state.correct && state.currentFieldFocused)
            actions << (key.key == Qt::Key_Up ? FlashcardKeyAction::caretStart : FlashcardKeyAction::caretEnd);
        if (!state.choiceCard && state.canPlayAudio) {
            if (state.correct)
                actions << FlashcardKeyAction::playAnswer;
            else if (state.listening)
                actions << FlashcardKeyAction::playWord;
        }
        if (!actions.isEmpty())
            return handled(actions);
    }
    return {};
}

std::optional<QString> moveChoice(const FlashcardKey& key, const QStringList& options, const QString& selected,
                                  bool answeredRight)
{
    if (answeredRight || options.isEmpty() || !key.noModifier() || !key.arrow())
        return std::nullopt;
    const qsizetype at = options.indexOf(selected);
    if (at < 0)
        return options.first();
    const int step = key.key == Qt::Key_Up || key.key == Qt::Key_Left ? -1 : 1;
    const qsizetype n = options.size();
    // Adding n keeps the dividend from going negative, as % keeps the sign in C++: with four
    // options, Up from index 0 gives (0 - 1 + 4) % 4 = 3, and Down from 3 gives 0.
    return options.at((at + step + n) % n);
}

} // namespace qv
