#pragma once

#include <QtGlobal>

// When the next frame of a stream may be encoded: one frame interval after the previous frame, or,
// for a frame that answers input, at once, whenever the previous frame left; the interval then
// counts from that frame. A flood of input is bounded apart from the interval: input frames draw on
// a bucket of kUrgentBurst frames that refills by one every kUrgentSpacingMs, so a burst goes at
// once and a steady flood gets one frame per kUrgentSpacingMs (ordinary taps and drags never wait).
// A capped stream (a tile) holds its frame rate as a cap instead: an input frame goes at once while
// a bucket of kCappedBurst frames, refilled by one every frame interval and drawn on by every frame,
// allows it, so input at the stream's own rate is answered at once, yet a faster drag still gets one
// frame per interval.
// Times in milliseconds of one monotonic clock. Plain value, used on the encoder's thread.
class FramePacer
{
public:
    static constexpr int kUrgentBurst = 4;
    static constexpr int kUrgentSpacingMs = 8;
    static constexpr int kCappedBurst = 2;

    void setFps(int fps) { m_intervalMs = 1000 / qBound(1, fps, 1000); }
    int intervalMs() const { return m_intervalMs; }
    void setCapped(bool capped) { m_capped = capped; }
    // The next frame goes at once, whenever the previous one left (a new level starts).
    void restart()
    {
        m_lastMs = -1;
        m_cappedDueMs = 0;
    }
    // The earliest time the next frame may be encoded (nowMs or earlier: at once).
    qint64 dueMs(qint64 nowMs, bool urgent) const
    {
        if (m_lastMs < 0)
            return nowMs;
        if (!urgent)
            return m_lastMs + m_intervalMs;
        if (m_capped)
            return m_cappedDueMs - qint64(kCappedBurst - 1) * m_intervalMs;
        return qMax(m_lastMs, m_urgentDueMs - qint64(kUrgentBurst - 1) * kUrgentSpacingMs);
    }
    // A frame left at nowMs; urgent: it answered input (and took from the bucket).
    void sent(qint64 nowMs, bool urgent)
    {
        m_lastMs = nowMs;
        m_cappedDueMs = qMax(m_cappedDueMs, nowMs) + m_intervalMs;
        if (urgent)
            m_urgentDueMs = qMax(m_urgentDueMs, nowMs) + kUrgentSpacingMs;
    }

private:
    qint64 m_lastMs = -1;
    // When the bucket is full again: each input frame moves it kUrgentSpacingMs on from now or later.
    qint64 m_urgentDueMs = 0;
    // The same for a capped stream's bucket: each frame moves it one interval on.
    qint64 m_cappedDueMs = 0;
    int m_intervalMs = 40;
    bool m_capped = false;
};
