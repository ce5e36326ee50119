#include "core/nice_ticks.h"

#include <algorithm>
#include <cmath>

namespace qv {

NiceTicks niceTicks(double top, int maxTicks)
{
    maxTicks = std::max(1, maxTicks);
    if (!std::isfinite(top) || top <= 0)
        return {};
    const double rough = top / maxTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double residual = rough / magnitude;
    // The smallest of 1, 2, 5 and 10 (times the magnitude) that is at least the rough step, so that
    // no more than `maxTicks` steps fit.
    double step = 10;
    for (const double candidate : {1.0, 2.0, 5.0}) {
        if (residual <= candidate * (1 + 1e-9)) {
            step = candidate;
            break;
        }
    }
    NiceTicks ticks;
    ticks.interval = step * magnitude;
    ticks.decimals = std::max(0, int(-std::floor(std::log10(ticks.interval) + 1e-9)));
    return ticks;
}

} // namespace qv
