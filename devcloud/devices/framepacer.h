#pragma once

#include <QtGlobal>

// When the next frame of a stream may be encoded: one frame interval after the previous frame, or,
// for a frame that answers input, at once (kMinUrgentIntervalMs after the previous one at the
// earliest); the interval then counts from that frame. Times in milliseconds of one monotonic clock.
// Plain value, used on the encoder's thread.
class FramePacer
{
public:
    static constexpr int kMinUrgentIntervalMs = 12;

    void setFps(int fps) { m_intervalMs = 1000 / qBound(1, fps, 1000); }
    int intervalMs() const { return m_intervalMs; }
    // The next frame goes at once, whenever the previous one left (a new level starts).
    void restart() { m_lastMs = -1; }
    // The earliest time the next frame may be encoded.
    qint64 dueMs(qint64 nowMs, bool urgent) const
    {
        if (m_lastMs < 0)
            return nowMs;
        return m_lastMs + (urgent ? qMin<qint64>(kMinUrgentIntervalMs, m_intervalMs) : m_intervalMs);
    }
    void sent(qint64 nowMs) { m_lastMs = nowMs; }

private:
    qint64 m_lastMs = -1;
    int m_intervalMs = 40;
};
