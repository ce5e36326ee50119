/*
 * Pure rules behind the launcher: session flags become a status and a label, the window's shorter
 * side picks a scale, and a drag runs as start, moves, then end or cancel, with moves ignored
 * unless a start came first.
 */
#include "features/study/ai_tutor/controllers/ai_launcher_rules.h"

#include <algorithm>

namespace qv {

AiLauncherStatus aiLauncherStatus(bool busy, bool unseen, bool hasError)
{
    // A running question hides an old error, and an error hides an unseen answer.
    if (busy)
        return AiLauncherStatus::busy;
    if (hasError)
        return AiLauncherStatus::failed;
    return unseen ? AiLauncherStatus::ready : AiLauncherStatus::idle;
}

QString aiLauncherLabel(AiLauncherStatus status)
{
    return status == AiLauncherStatus::ready ? QStringLiteral("AI 回答已完成") : QStringLiteral("AI 助教");
}

double aiLogoScale(const QSizeF& window)
{
    const double shorter = std::min(window.width(), window.height());
    if (shorter < 600)
        return 0.6;
    return shorter >= 1024 ? 1.0 : 0.8;
}

QPointF clampAiLauncher(const QPointF& offset, const QSizeF& body, double scale)
{
    const double reach = 60 * scale;
    // The inner max keeps the upper bound at 0 when the body is smaller than the launcher;
    // std::clamp is undefined when its bounds cross.
    return {std::clamp(offset.x(), 0.0, std::max(0.0, body.width() - reach)),
            std::clamp(offset.y(), 0.0, std::max(0.0, body.height() - reach))};
}

void AiLauncherDrag::start(const QPointF& inBody, const QPointF& global, double scale)
{
    origin = offset;
    pointer = global;
    // At scale 1.0 a press at (100, 50) gives the offset (73, 23); the first move with a known
    // body clamps it.
    offset = inBody - QPointF(27 * scale, 27 * scale);
    dragging = true;
}

void AiLauncherDrag::move(const QPointF& global, const std::optional<QSizeF>& body, double scale)
{
    if (!pointer || !offset)
        return;
    QPointF next = *offset + (global - *pointer);
    if (body)
        next = clampAiLauncher(next, *body, scale);
    offset = next;
    pointer = global;
}

void AiLauncherDrag::end()
{
    if (!dragging)
        return;
    dragging = false;
    floating = offset.has_value();
    pointer.reset();
}

void AiLauncherDrag::cancel()
{
    if (!dragging)
        return;
    offset = origin;
    dragging = false;
    pointer.reset();
    if (!offset)
        floating = false;
}

} // namespace qv
