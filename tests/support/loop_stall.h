#pragma once

#include "support/gross_bound.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace qv::test {

// The gross bound a test puts on a stall it measures (the figure itself is printed): loose enough
// for a loaded machine, and looser still where the sanitizers slow every allocation several times.
inline constexpr qint64 stallBoundMs = grossBoundMs(1000);

// How long a test waits for thousands of rows to be built while it measures the stalls (the time
// itself is not its measure): the sanitizers slow each allocation several times, and a slow spell
// of the machine can add half again; it stays within the test's own time limit.
inline constexpr int manyRowsWaitMs = sanitizerSlowdown > 1 ? 240000 : 120000;

// Measures how long the event loop goes without a turn: a 0-ms timer notes the longest gap
// between two of its runs while the meter lives (and runs the loop).
class LoopStallMeter : public QObject {
public:
    LoopStallMeter()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    // Milliseconds of the longest gap so far.
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed()); }
    void reset()
    {
        m_longest = 0;
        m_clock.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace qv::test
