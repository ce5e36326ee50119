#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace qv {

namespace PlaybackSpeed {
inline constexpr double slowest = 0.5;
inline constexpr double fastest = 2.0;
inline constexpr double step = 0.1;
} // namespace PlaybackSpeed

// `rate` + `delta`, clamped to 0.5..2.0 and rounded to one decimal, so that repeated steps land
// on the same tenths instead of drifting (0.1 has no exact binary form).
double steppedRate(double rate, double delta);
// The speed as shown between its buttons: one decimal and "X" ("1.0X").
QString rateText(double rate);

// Whole minutes without leading zero, ":", two-digit seconds (0:05, 12:34, 75:00).
QString clockText(std::chrono::milliseconds duration);

// Where the seek bar stands: position / duration in whole milliseconds, within 0..1; 0 while the
// duration is under 1 ms.
double seekFraction(std::chrono::milliseconds position, std::chrono::milliseconds duration);
// The position of a seek-bar value, to the nearest millisecond.
std::chrono::milliseconds seekPosition(std::chrono::milliseconds duration, double fraction);

// The volume as the number after its slider (0..100).
int volumePercent(double volume);

// The order of play: which item "previous" (-1) and "next" (+1) go to. In shuffle mode the items
// left by one direction are kept, so that going back retraces the way.
struct PlayOrder {
    bool repeatOne = false;
    bool shuffle = false;
    // Indexes left by "next" steps, and by "previous" steps, in shuffle mode; the last is the top.
    QList<int> backHistory;
    QList<int> forwardHistory;

    // A uniform draw of 0..n-1.
    using Draw = std::function<int(int n)>;

    // The index that a step of `direction` from `index` of `count` items goes to; updates the
    // histories. Repeat stays on the item; shuffle draws among the other items when the history
    // of that direction is empty; otherwise the step wraps around the list.
    int step(int index, int count, int direction, const Draw& draw);
    void clearHistory();
};

} // namespace qv
