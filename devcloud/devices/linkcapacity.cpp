/*
 * Turns large enough frames into rate samples and takes their median as the link's rate, from
 * which crossing times follow.
 */
#include "devices/linkcapacity.h"

#include <algorithm>
#include <vector>

void LinkCapacity::addFrame(qint64 bytes, qint64 spreadUs)
{
    if (bytes < kMinBytes)
        return;
    // Both pongs read in one turn: faster than anything the clock tells apart.
    const qint64 us = qMax<qint64>(100, spreadUs);
    // Bytes times 8000 over microseconds is kbit/s: 5000 bytes in 10000 us give 4000, capped at
    // 1000000.
    m_samples.push_back(int(qMin<qint64>(bytes * 8 * 1000 / us, 1000000)));
    if (m_samples.size() > size_t(kSamples))
        m_samples.pop_front();
    std::vector<int> sorted(m_samples.begin(), m_samples.end());
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    m_kbps = sorted[sorted.size() / 2];
}

double LinkCapacity::crossingMs(qint64 bytes) const
{
    return m_kbps > 0 ? double(bytes) * 8.0 / double(m_kbps) : 0.0;
}
