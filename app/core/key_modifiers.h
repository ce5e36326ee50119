#pragma once

#include <QFlags>
#include <Qt>

class QKeyEvent;

namespace qv {

// The platform whose keyboard a key event comes from.
enum class KeyPlatform { macos, other };

#ifdef Q_OS_MACOS
inline constexpr KeyPlatform kKeyPlatform = KeyPlatform::macos;
#else
inline constexpr KeyPlatform kKeyPlatform = KeyPlatform::other;
#endif

// The modifiers as the study screens' shortcuts name them. On macOS Control is the Control key
// (Qt's Meta modifier) and Command the Command key (Qt's Control modifier). Elsewhere both are the
// Ctrl key, and the Super key (Qt's Meta there) is a modifier no shortcut names.
enum class KeyModifier : unsigned {
    control = 0x1,
    command = 0x2,
    option = 0x4,
    shift = 0x8,
    other = 0x10,
};
Q_DECLARE_FLAGS(KeyModifierSet, KeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyModifierSet)

struct KeyModifiers {
    KeyModifierSet held;
    // Control and Command are one key (every platform but macOS).
    bool oneKey = false;

    bool has(KeyModifier m) const { return held.testFlag(m); }
    bool none() const { return !held; }
    // Exactly `wanted` is held. Where Control and Command are one key, asking for either asks
    // for that key, so "Control alone" is the Ctrl key alone.
    bool only(KeyModifierSet wanted) const;

    bool operator==(const KeyModifiers&) const = default;
};

// The one mapping from Qt's modifiers to the shortcuts' modifiers; the keypad flag is dropped, so
// the keypad's Enter and arrows count as the plain keys.
KeyModifiers keyModifiers(Qt::KeyboardModifiers modifiers, KeyPlatform platform = kKeyPlatform);
KeyModifiers keyModifiers(const QKeyEvent& event);

// The Qt modifier of the Control key on this platform, for code that makes key events.
Qt::KeyboardModifier controlKeyModifier(KeyPlatform platform = kKeyPlatform);

} // namespace qv
