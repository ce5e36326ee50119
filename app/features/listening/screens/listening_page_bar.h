#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QSlider;
class QToolButton;
class QVariantAnimation;
class QWidget;

namespace qv {

// The app bar of a page pushed on the listening branch: a back arrow that closes the page, the
// title, then whatever the page adds to `actions`.
struct ListeningPageBar {
    QWidget* bar = nullptr;
    QToolButton* back = nullptr;
    QHBoxLayout* actions = nullptr;

    // `foreground` tints the arrow and the title; the bar itself is transparent. `mayLeave`, when
    // given, is asked first: the page stays when it answers false (it may close a panel instead).
    static ListeningPageBar build(QWidget* page, const QString& title, const QColor& foreground,
                                  std::function<bool()> mayLeave = {});
};

// An object name under a prefix: "play" + "button" → "playButton"; `name` alone without a prefix.
QString prefixedName(const QString& prefix, const char* name);

// The speaker button, the volume slider (0..100) and the volume as a number, in one row; the
// speaker's and the slider's names start with `prefix` ("muteButton", "volumeSlider", "volumeLabel"
// without one).
struct ListeningVolumeRow {
    QHBoxLayout* row = nullptr;
    QToolButton* mute = nullptr;
    QSlider* slider = nullptr;
    QLabel* label = nullptr;

    static ListeningVolumeRow build(QWidget* parent, const QString& prefix, const QColor& color);
};

// A page colour that fades to each new colour over 600 ms, repainting `page` on the way.
class ListeningColorFade {
public:
    ListeningColorFade(QWidget* page, const QColor& initial);
    ~ListeningColorFade();
    ListeningColorFade(const ListeningColorFade&) = delete;
    ListeningColorFade& operator=(const ListeningColorFade&) = delete;
    QColor color() const { return m_color; }
    void fadeTo(const QColor& color);

private:
    QColor m_color;
    QVariantAnimation* m_animation;
};

// An icon button with a tooltip (also its accessible name), in `color`.
QToolButton* listeningIconButton(QWidget* parent, AppIcon icon, const QString& tooltip, const QColor& color,
                                 int size = 24);

} // namespace qv
