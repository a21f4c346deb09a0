/*
 * A watch hands one timestamp from the thread that publishes frames to the thread that waits, with
 * m_mutex guarding the armed point and the hit. arm() has to come before the input whose effect is
 * sought, or the frame may pass unwatched; wait() then collects the hit and ends the watch.
 */
#include "probedisplay.h"

#include "devices/phonerenderer.h"

#include <cstdlib>

ProbeDisplay::ProbeDisplay()
{
    setDstFormat(-1, 720, 1280, 0);
}

void ProbeDisplay::arm(int x, int y, bool wantMarker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_x = x;
    m_y = y;
    m_wantMarker = wantMarker;
    m_hit.reset();
    m_armed = true;
}

std::optional<ProbeDisplay::Clock::time_point> ProbeDisplay::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A hit that came before this call satisfies the predicate at once, so no notification is
    // lost.
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_hit.has_value(); });
    m_armed = false;
    return m_hit;
}

void ProbeDisplay::onNewFrame()
{
    // Taken before the lock and the pixel test, so neither adds to the measured time.
    const Clock::time_point now = Clock::now();
    ++m_frames;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_armed || m_hit)
        return;
    if (showsMarker(m_x, m_y) == m_wantMarker) {
        m_hit = now;
        m_changed.notify_all();
    }
}

bool ProbeDisplay::showsMarker(int x, int y)
{
    const QColor marker = PhoneRenderer::touchMarkerColor();
    bool shows = false;
    lockFrameBuffer();
    if (m_frameBuffer && x >= 0 && y >= 0 && x < m_frameWidth && y < m_frameHeight) {
        // With a width of 720, point (10, 2) starts at byte (2 * 720 + 10) * 4 = 5800.
        const uint8_t* px = m_frameBuffer + (size_t(y) * size_t(m_frameWidth) + size_t(x)) * 4;
        shows = std::abs(px[2] - marker.red()) < 60 && std::abs(px[1] - marker.green()) < 60 &&
                std::abs(px[0] - marker.blue()) < 60;
    }
    unlockFrameBuffer();
    return shows;
}
