#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace qv {

// What the AI launcher shows of the tutor's conversation.
enum class AiLauncherStatus {
    idle,   // slate grey, a question mark
    busy,   // amber, pulsing
    failed, // red
    ready,  // green with a light bulb: the answer arrived while no dialog was open
};

AiLauncherStatus aiLauncherStatus(bool busy, bool unseen, bool hasError);
// "AI 回答已完成" while an answer waits, "AI 助教" otherwise.
QString aiLauncherLabel(AiLauncherStatus status);

// The launcher's scale for a window: 0.6 below a shorter side of 600, 1.0 from 1024, else 0.8.
double aiLogoScale(const QSizeF& window);
// A launcher's top-left corner kept inside the body: 0 … max(0, extent − 60 × scale) on each axis.
QPointF clampAiLauncher(const QPointF& offset, const QSizeF& body, double scale);

// Where the launcher stands while the learner drags it about the screen's body: in its place in
// the card until it is first dropped elsewhere, then at its offset until dragged again.
struct AiLauncherDrag {
    std::optional<QPointF> offset;  // top-left corner in the body; none while in the card
    std::optional<QPointF> pointer; // the pointer's global position at the last drag event
    std::optional<QPointF> origin;  // `offset` when the drag began
    bool dragging = false;
    bool floating = false;

    // The pointer went down at `inBody` (body coordinates) and `global`: the launcher's centre follows it.
    void start(const QPointF& inBody, const QPointF& global, double scale);
    void move(const QPointF& global, const std::optional<QSizeF>& body, double scale);
    void end();
    // Back to where the drag began (into the card when it began there).
    void cancel();
    // A launcher is drawn over the body at `offset`.
    bool showsFloating() const { return offset && (floating || dragging); }
    // The launcher in the card is an empty place holder.
    bool cardPlaceEmpty() const { return dragging || (floating && offset); }
};

} // namespace qv
