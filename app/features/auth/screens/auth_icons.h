#pragma once

#include <QColor>
#include <QIcon>

namespace qv {

// The line icons of the sign-in and registration fields.
enum class AuthIcon {
    email,
    lock,
    // The password is shown: an open eye.
    visible,
    // The password is hidden: a crossed-out eye.
    hidden,
};

class AuthIcons {
public:
    // The icon in `color`, with a faded form for disabled fields.
    static QIcon icon(AuthIcon icon, const QColor& color);
};

} // namespace qv
