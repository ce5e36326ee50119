/*
 * Translates Qt's modifier flags into the shortcuts' own set and tests that set for exact matches.
 * Away from macOS one Ctrl key sets two flags, and oneKey tells only() to allow for that.
 */
#include "core/key_modifiers.h"

#include <QKeyEvent>

namespace qv {

bool KeyModifiers::only(KeyModifierSet wanted) const
{
    const KeyModifierSet shared = KeyModifier::control | KeyModifier::command;
    // With Ctrl and Shift held on one-key platforms, asking for control and shift is widened to
    // include command and matches. Asking for shift alone is not widened and fails.
    if (oneKey && (wanted & shared))
        wanted |= shared;
    return held == wanted;
}

KeyModifiers keyModifiers(Qt::KeyboardModifiers modifiers, KeyPlatform platform)
{
    KeyModifiers m;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool meta = modifiers.testFlag(Qt::MetaModifier);
    if (platform == KeyPlatform::macos) {
        m.held.setFlag(KeyModifier::control, meta);
        m.held.setFlag(KeyModifier::command, ctrl);
    } else {
        m.oneKey = true;
        m.held.setFlag(KeyModifier::control, ctrl);
        m.held.setFlag(KeyModifier::command, ctrl);
        // Recorded so that an exact test fails while this key is held too.
        m.held.setFlag(KeyModifier::other, meta);
    }
    m.held.setFlag(KeyModifier::option, modifiers.testFlag(Qt::AltModifier));
    m.held.setFlag(KeyModifier::shift, modifiers.testFlag(Qt::ShiftModifier));
    return m;
}

KeyModifiers keyModifiers(const QKeyEvent& event)
{
    return keyModifiers(event.modifiers());
}

Qt::KeyboardModifier controlKeyModifier(KeyPlatform platform)
{
    return platform == KeyPlatform::macos ? Qt::MetaModifier : Qt::ControlModifier;
}

} // namespace qv
