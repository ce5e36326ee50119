#pragma once

namespace qv {

// Round tick values for a value axis that starts at 0: the step between ticks is 1, 2 or 5 times a
// power of ten, chosen so that at most `maxTicks` steps fit below `top`, and labels show as many
// decimals as the step needs (none from a step of 1 up).
struct NiceTicks {
    double interval = 1;
    int decimals = 0;
};

NiceTicks niceTicks(double top, int maxTicks = 5);

} // namespace qv
