#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace qv {

// The app's own line icons (drawn for it, in the resources), tinted to any colour.
enum class AppIcon {
    school,
    schoolFilled,
    search,
    bookmarks,
    bookmarksFilled,
    chatBubble,
    chatBubbleFilled,
    headphones,
    person,
    personFilled,
    add,
    remove,
    wifiOff,
    arrowBack,
    close,
    email,
    lock,
    // The password is shown: an open eye; hidden: a crossed-out eye.
    visibility,
    visibilityOff,
    refresh,
    logout,
    barChart,
    book,
    playCircle,
    schedule,
    wallet,
    settings,
    chevronRight,
    edit,
    deleteForever,
    // Listening.
    radio,
    playArrow,
    pause,
    skipPrevious,
    skipNext,
    chevronLeft,
    download,
    volumeUp,
    volumeOff,
    queueMusic,
    article,
    swapVert,
    autoAwesome,
    arrowForward,
    dragHandle,
    // A sentence segment that plays.
    stop,
    // A globe: foreign languages.
    language,
    // A like of a note: outlined, and filled once given.
    thumbUp,
    thumbUpFilled,
    // Not an icon: how many there are (new icons go above, and their names at the end of the table).
    iconCount,
};

class AppIcons {
public:
    // The icon at `size` logical pixels in `color`, for a screen of `devicePixelRatio`.
    static QPixmap pixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);
    // The icon in `color` (normal) with a faded form for disabled buttons.
    static QIcon icon(AppIcon icon, const QColor& color);
};

} // namespace qv
