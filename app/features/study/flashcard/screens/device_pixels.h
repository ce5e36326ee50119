#pragma once

#include <QTransform>

#include <cmath>

namespace qv {

// Whether a painter's device transform (to a backing store, or to an image a render() draws into)
// puts its pixels on whole device pixels: a whole scale of at least one, the same both ways, and a
// translation by whole device pixels. Only there is a copied picture what drawing in place draws.
inline bool onWholeDevicePixels(const QTransform& toDevice)
{
    const qreal ratio = toDevice.m11();
    return toDevice.type() <= QTransform::TxScale && toDevice.m22() == ratio && ratio >= 1 && ratio == std::floor(ratio) &&
           toDevice.dx() == std::floor(toDevice.dx()) && toDevice.dy() == std::floor(toDevice.dy());
}

} // namespace qv
