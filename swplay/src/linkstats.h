#pragma once

#include <cstddef>
#include <cstdint>

namespace swplay {

// Figures of one connection between two play-information reports: frames and bytes received and
// how late pictures arrive. Lateness is a picture's arrival time minus its capture time, compared
// with the smallest such difference of the connection (the two clocks need not agree); it grows
// when pictures queue up on the way because the link cannot carry the stream. Network thread only.
class LinkStats
{
public:
    struct Sample
    {
        int fps = 0;
        int bitrateKbps = 0;
        int lagMs = 0; // worst lateness since the last sample
    };

    explicit LinkStats(int64_t nowUs) : m_sampleStartUs(nowUs) {}

    // One video message of bytes bytes, captured at timestampUs (the device's clock).
    void onVideo(uint64_t timestampUs, bool keyFrame, size_t bytes, int64_t nowUs);
    // The figures since the previous sample; starts the next period.
    Sample takeSample(int64_t nowUs);

private:
    int64_t m_sampleStartUs;
    int m_frames = 0;
    uint64_t m_bytes = 0;
    uint64_t m_lastTimestampUs = 0;
    int64_t m_minLagUs = INT64_MAX;
    int64_t m_maxExcessLagUs = 0;
};

} // namespace swplay
