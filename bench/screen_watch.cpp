/*
 * Reads the whole root window over and over on a background thread and keeps for its caller when
 * the last new frame came, when the first painted one came and whether the screen is empty. Frames
 * are told apart by a hash of their bytes, so pixels are examined once for each hash until begin()
 * clears the table. The constructor starts the thread only when the display can be used. Times,
 * table and empty flag are shared under one mutex; the stop flag is atomic.
 */
#include "screen_watch.h"

#include <QHashFunctions>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace qv::bench {

namespace {

// The colours of a frame of 32-bit pixels, told apart from `background` (the empty screen's).
struct Colours {
    bool empty = true; // only the background
    bool many = false; // two or more colours besides it
};

// Stops at the second colour besides the background, since nothing later can change the answer.
// The top byte is masked off because a depth of 24 uses the low three: 0xff102030 and 0x00102030
// count as one colour.
Colours coloursOf(const quint32* pixels, size_t count, quint32 background)
{
    Colours colours;
    std::optional<quint32> first;
    for (size_t i = 0; i < count; ++i) {
        const quint32 pixel = pixels[i] & 0xffffffu;
        if (pixel == background)
            continue;
        colours.empty = false;
        if (!first)
            first = pixel;
        else if (pixel != *first) {
            colours.many = true;
            break;
        }
    }
    return colours;
}

double msBetween(ScreenWatch::Clock::time_point from, ScreenWatch::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

ScreenWatch::ScreenWatch(const QByteArray& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, and that object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem || it.data->root_depth != 24) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = it.data->root;
    m_width = it.data->width_in_pixels;
    m_height = it.data->height_in_pixels;
    m_start = m_lastChange = Clock::now();
    m_thread = std::thread([this] { run(); });
}

ScreenWatch::~ScreenWatch()
{
    // The thread uses the connection, so it is joined before the disconnect. When the constructor
    // gave up there is neither, and both checks skip.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void ScreenWatch::begin(Clock::time_point start)
{
    const std::lock_guard lock(m_mutex);
    m_start = m_lastChange = start;
    m_painted.reset();
    m_seen.clear();
}

std::optional<double> ScreenWatch::paintedMs() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_painted)
        return std::nullopt;
    return msBetween(m_start, *m_painted);
}

double ScreenWatch::lastChangeMs() const
{
    const std::lock_guard lock(m_mutex);
    return msBetween(m_start, m_lastChange);
}

double ScreenWatch::quietMs() const
{
    const std::lock_guard lock(m_mutex);
    return msBetween(m_lastChange, Clock::now());
}

bool ScreenWatch::empty() const
{
    const std::lock_guard lock(m_mutex);
    return m_empty;
}

void ScreenWatch::run()
{
    // The server starts with a black root window (-br): the empty screen's colour.
    constexpr quint32 background = 0;
    while (!m_stop) {
        // Taken before the request, so that the transfer of the image does not add to the frame's
        // time.
        const Clock::time_point asked = Clock::now();
        const xcb_get_image_cookie_t cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                                                            quint16(m_width), quint16(m_height), ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        if (!reply) {
            if (xcb_connection_has_error(m_connection))
                return;
            continue;
        }
        const auto* data = xcb_get_image_data(reply);
        const size_t bytes = size_t(xcb_get_image_data_length(reply));
        const size_t hash = qHashBits(data, bytes);
        const std::lock_guard lock(m_mutex);
        if (const auto seen = m_seen.constFind(hash); seen != m_seen.cend()) {
            m_empty = seen.value();
        } else {
            const Colours colours = coloursOf(reinterpret_cast<const quint32*>(data), bytes / 4, background);
            m_seen.insert(hash, colours.empty);
            m_empty = colours.empty;
            // A frame asked for before the start may arrive after begin(); it enters the table but
            // moves no time, so paintedMs() and lastChangeMs() are never negative.
            if (asked >= m_start) {
                m_lastChange = asked;
                if (colours.many && !m_painted)
                    m_painted = asked;
            }
        }
        std::free(reply);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace qv::bench
