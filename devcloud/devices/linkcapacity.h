#pragma once

#include <QtGlobal>

#include <deque>

// The rate at which the path carries the stream's frames, even while the stream sends less than it
// could: the device writes a ping just before and just after each frame, and the spread between
// their pongs' arrivals is the time the frame's bytes took through the narrowest link (a queue in
// front delays both pongs alike, so a standing queue is not counted; what the link carries besides
// the stream is). The estimate is the median rate of the last kSamples frames of at least kMinBytes
// (smaller ones cross in less time than the clocks and the jitter resolve).
// Pure logic: times in microseconds, rates in kbit/s. Used on the connection's thread.
class LinkCapacity
{
public:
    static constexpr int kSamples = 9;
    static constexpr qint64 kMinBytes = 2000;

    // A frame of bytes whose pongs arrived spreadUs apart.
    void addFrame(qint64 bytes, qint64 spreadUs);
    // 0 until a frame was measured.
    int kbps() const { return m_kbps; }
    // The lesser of kbps() and the last frame's rate: a link that just narrowed shows here first.
    int recentKbps() const { return m_samples.empty() ? 0 : qMin(m_kbps, m_samples.back()); }
    // How long a frame of bytes takes to cross at that rate, in ms (0 without an estimate).
    double crossingMs(qint64 bytes) const;

private:
    std::deque<int> m_samples;
    int m_kbps = 0;
};
