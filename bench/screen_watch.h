#pragma once

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

struct xcb_connection_t;

namespace qv::bench {

// Watches an X display from outside: a thread of its own reads the root window in a loop and notes
// when a frame appears that was not seen since begin(), and whether it shows more than one colour
// besides the empty screen's.
class ScreenWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `display` as in DISPLAY (":93"); ok() is false when it cannot be reached.
    explicit ScreenWatch(const QByteArray& display);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool ok() const { return m_connection != nullptr; }

    // Forgets the frames seen so far and counts times from `start`.
    void begin(Clock::time_point start);
    // Milliseconds from the start to the first frame with more than one colour besides the empty
    // screen's; nothing yet when none came.
    std::optional<double> paintedMs() const;
    // Milliseconds from the start to the last new frame.
    double lastChangeMs() const;
    // Milliseconds since the last new frame (or since the start).
    double quietMs() const;
    // Whether the last frame read showed the empty screen only.
    bool empty() const;

private:
    void run();

    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
    int m_width = 0;
    int m_height = 0;

    mutable std::mutex m_mutex;
    Clock::time_point m_start;
    Clock::time_point m_lastChange;
    std::optional<Clock::time_point> m_painted;
    QHash<size_t, bool> m_seen; // frames seen since begin(), and whether each was empty
    bool m_empty = true;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace qv::bench
