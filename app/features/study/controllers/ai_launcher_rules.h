#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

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

} // namespace qv
