/*
 * Holds the arithmetic behind the player controls: speed, clock text, seek bar, volume and the
 * choice of the next item. The functions depend only on their arguments; the play order alone
 * keeps state, two history stacks used while shuffling.
 */
#include "features/listening/models/playback_rules.h"

#include <algorithm>
#include <cmath>

namespace qv {

double steppedRate(double rate, double delta)
{
    // From 2.0 a step of 0.1 gives 21 tenths, and the clamp brings 2.1 back to 2.0.
    const double tenths = std::round((rate + delta) * 10.0);
    return std::clamp(tenths / 10.0, PlaybackSpeed::slowest, PlaybackSpeed::fastest);
}

QString rateText(double rate)
{
    return QString::number(rate, 'f', 1) + QLatin1Char('X');
}

QString clockText(std::chrono::milliseconds duration)
{
    // Part seconds are dropped, so 5999 ms reads 0:05; negative durations read 0:00.
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double seekFraction(std::chrono::milliseconds position, std::chrono::milliseconds duration)
{
    if (duration.count() < 1)
        return 0.0;
    return std::clamp(double(position.count()) / double(duration.count()), 0.0, 1.0);
}

std::chrono::milliseconds seekPosition(std::chrono::milliseconds duration, double fraction)
{
    return std::chrono::milliseconds(std::llround(double(duration.count()) * std::clamp(fraction, 0.0, 1.0)));
}

int volumePercent(double volume)
{
    return int(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
}

int PlayOrder::step(int index, int count, int direction, const Draw& draw)
{
    if (count <= 0)
        return index;
    if (repeatOne)
        return index;
    if (shuffle && count > 1) {
        const auto randomOther = [&] {
            // A draw among the count - 1 other indexes.
            const int pick = draw(count - 1);
            // Skips the current index: with index 1 of 4, the draws 0, 1, 2 become 0, 2, 3.
            return pick >= index ? pick + 1 : pick;
        };
        // After "next" from 2 to 5, backHistory holds 2; "previous" then puts 5 on forwardHistory
        // and returns 2.
        QList<int>& taken = direction < 1 ? backHistory : forwardHistory;
        QList<int>& left = direction < 1 ? forwardHistory : backHistory;
        left.append(index);
        return taken.isEmpty() ? randomOther() : taken.takeLast();
    }
    const int target = (index + direction) % count;
    // The remainder keeps its sign in C++: from index 0 of 4, -1 stays -1 and becomes 3.
    return target < 0 ? target + count : target;
}

void PlayOrder::clearHistory()
{
    backHistory.clear();
    forwardHistory.clear();
}

} // namespace qv
