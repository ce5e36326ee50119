/*
 * Decides what a key event does on the dictation screen and how a character key edits the answer,
 * as plain functions of their arguments. Events in the answer field pass through the shortcut
 * rules first and reach the Enter rules only when no shortcut took them. A decision can be handled
 * and still carry no action, which is how repeats and key-ups are swallowed.
 */
#include "features/study/dictation/controllers/dictation_keys.h"

#include <QHash>

#include <algorithm>

namespace qv::dictation_keys {

namespace {

// Shared by the key list and `insertKey`, which recognises the accent key by comparing with this
// text.
const QString umlautKey = QStringLiteral("¨");

// One step of the "¨" key.
QChar accentStep(QChar c)
{
    static const QHash<QChar, QChar> steps{
        {u'a', u'ä'}, {u'ä', u'à'}, {u'o', u'ö'}, {u'u', u'ü'}, {u's', u'ß'}, {u'e', u'é'}, {u'é', u'ê'},
        {u'A', u'Ä'}, {u'Ä', u'À'}, {u'O', u'Ö'}, {u'U', u'Ü'}, {u'S', QChar(0x1E9E)}, {u'E', u'É'}, {u'É', u'Ê'},
    };
    // A null character means there is no further step: after "à" or "ß" the key has no effect.
    return steps.value(c, QChar());
}

} // namespace

Decision shortcut(const KeyPress& press, const ScreenState& state)
{
    if (!state.mounted || state.openingOriginal || !state.onTop || !state.hasSentence)
        return {};
    if (!press.modifiers.only(KeyModifier::control))
        return {};
    switch (press.key) {
    case Key::p:
        return {true, press.phase == Phase::down ? Action::toggleAudio : Action::none};
    case Key::i:
    case Key::enter:
        // Left unhandled rather than swallowed, so the event stays available to the field.
        if (!state.revealed || state.saving || state.tooEasyRunning || state.composing)
            return {};
        if (press.phase != Phase::down)
            return {true, Action::none};
        return {true, press.key == Key::i ? Action::confirmTooEasy : Action::next};
    case Key::other:
        break;
    }
    return {};
}

Decision answerKey(const KeyPress& press, const ScreenState& state)
{
    if (const Decision decision = shortcut(press, state); decision.handled)
        return decision;
    if (press.key != Key::enter)
        return {};
    // A Ctrl+Enter that the shortcuts declined ends here and does not submit.
    if (!press.modifiers.none())
        return {};
    if (state.composing)
        return {};
    // A held Enter submits once, on key-down; its repeats are taken so that they add no line
    // breaks.
    return {true, press.phase == Phase::down ? Action::submit : Action::none};
}

QStringList characterKeys(bool arabic)
{
    if (arabic)
        return {QString(QChar(0x0651))};
    return {umlautKey,        QStringLiteral("ä"), QStringLiteral("ö"), QStringLiteral("ü"), QStringLiteral("à"),
            QStringLiteral("é"), QStringLiteral("ê"), QStringLiteral("ß"), QStringLiteral("Ä"), QStringLiteral("Ö"),
            QStringLiteral("Ü"), QStringLiteral("À"), QStringLiteral("É"), QStringLiteral("Ê")};
}

Edit insertKey(const QString& text, int selectionStart, int selectionEnd, const QString& key)
{
    const int length = int(text.size());
    int start = selectionStart;
    int end = selectionEnd;
    // One negative end is enough to put the caret at the end of the text.
    if (start < 0 || end < 0)
        start = end = length;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (start > end)
        std::swap(start, end);

    if (key == umlautKey) {
        // The accent key needs a collapsed caret with a character before it; a selection is left
        // as it is.
        if (start != end || end <= 0)
            return {text, end, false};
        const QChar next = accentStep(text.at(end - 1));
        if (next.isNull())
            return {text, end, false};
        QString changed = text;
        changed[end - 1] = next;
        // One unit replaces one unit, so the caret stays: "fur" with the caret at 2 becomes "für",
        // caret still 2.
        return {changed, end};
    }
    QString changed = text;
    changed.replace(start, end - start, key);
    // The caret lands behind the inserted key: "ß" over the "b" of "abc" gives "aßc" with the
    // caret at 2.
    return {changed, start + int(key.size())};
}

} // namespace qv::dictation_keys
