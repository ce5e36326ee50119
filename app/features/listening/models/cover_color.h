#pragma once

#include <QColor>

#include <optional>

class QImage;

namespace qv {

// The colour of a page without a cover colour of its own.
inline constexpr QRgb defaultCoverColor = 0xFF596B7B;

// A calm page colour from a cover: the cover drawn at 32 by 32, only its outer ring of 5 pixels
// counted (opaque pixels only), the most frequent colour family of the ring averaged and then
// tinted (`playerTint`). The default colour when the ring holds no opaque pixel; nothing when the
// image cannot be drawn.
std::optional<QColor> coverFrameColor(const QImage& cover);

// `from` taken towards `to` by `t`, channel by channel (alpha too), to the nearest integer.
QColor mixedColor(const QColor& from, const QColor& to, double t);

// The hue of `color`, its saturation × 0.65 clamped to 0..0.48, at a lightness of 0.39.
QColor playerTint(const QColor& color);

} // namespace qv
