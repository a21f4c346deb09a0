#include "linkstats.h"

#include <algorithm>

namespace swplay {

void LinkStats::onVideo(uint64_t timestampUs, bool keyFrame, size_t bytes, int64_t nowUs)
{
    ++m_frames;
    m_bytes += bytes;
    // Only fresh pictures count: a key frame or a repeat of an unchanged screen may carry the
    // old capture time of that screen.
    if (!keyFrame && timestampUs > m_lastTimestampUs) {
        const int64_t lag = nowUs - int64_t(timestampUs);
        m_minLagUs = std::min(m_minLagUs, lag);
        m_maxExcessLagUs = std::max(m_maxExcessLagUs, lag - m_minLagUs);
    }
    m_lastTimestampUs = std::max(m_lastTimestampUs, timestampUs);
}

LinkStats::Sample LinkStats::takeSample(int64_t nowUs)
{
    const int64_t spanMs = std::max<int64_t>(1, (nowUs - m_sampleStartUs) / 1000);
    Sample sample;
    sample.fps = int((int64_t(m_frames) * 1000 + spanMs / 2) / spanMs);
    sample.bitrateKbps = int(m_bytes * 8 / uint64_t(spanMs));
    sample.lagMs = int(m_maxExcessLagUs / 1000);
    m_sampleStartUs = nowUs;
    m_frames = 0;
    m_bytes = 0;
    m_maxExcessLagUs = 0;
    return sample;
}

} // namespace swplay
