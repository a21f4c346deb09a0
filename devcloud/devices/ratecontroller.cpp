#include "devices/ratecontroller.h"

#include <algorithm>

void RateController::setCap(int kbps)
{
    m_cap = qMax(kMinKbps, kbps);
    m_target = m_target <= 0 ? m_cap : qMin(m_target, m_cap);
}

bool RateController::onPong(qint64 nowMs, qint64 sentMs, qint64 writtenBytes, qint64 totalWritten)
{
    const qint64 rtt = qMax<qint64>(0, nowMs - sentMs);
    while (!m_base.empty() && m_base.back().rttMs >= rtt)
        m_base.pop_back();
    m_base.push_back({nowMs, rtt});
    while (m_base.front().atMs < nowMs - kBaseWindowMs)
        m_base.pop_front();
    const qint64 smoothed = m_lastRtt < 0 ? rtt : qMin(rtt, m_lastRtt);
    m_lastRtt = rtt;
    m_queueMs = int(smoothed - m_base.front().rttMs);

    const int previousQueueMs = m_recentQueueMs.empty() ? 0 : m_recentQueueMs.back().second;
    m_recentQueueMs.push_back({nowMs, m_queueMs});
    while (m_recentQueueMs.front().first < nowMs - kRiseWindowMs)
        m_recentQueueMs.pop_front();
    int leastQueueMs = m_queueMs;
    for (const auto& q : m_recentQueueMs)
        leastQueueMs = qMin(leastQueueMs, q.second);
    const bool rising = m_queueMs - leastQueueMs > kRiseMs;
    if (m_lastPongMs >= 0 && nowMs - m_lastPongMs >= kStallGapMs && previousQueueMs < kQueueHighMs) {
        m_stallEndMs = nowMs;
        m_deliveries.clear();
    }
    m_lastPongMs = nowMs;
    m_deliveries.push_back({nowMs, sentMs, writtenBytes, totalWritten});
    while (m_deliveries.size() > 2 && m_deliveries[1].atMs <= nowMs - kRateWindowMs)
        m_deliveries.pop_front();
    const Delivery& first = m_deliveries.front();
    const qint64 spanMs = nowMs - first.atMs;
    if (spanMs < kRateWindowMs / 2)
        return false;
    double delivered = double(writtenBytes - first.delivered) * 8.0 / double(spanMs);
    const double written = double(totalWritten - first.written) * 8.0 / double(spanMs);
    // The same bytes as they were written (between the pings' departures): arriving slower than
    // they left means a queue grows; faster, that one drains.
    const double sentRate =
        double(writtenBytes - first.delivered) * 8.0 / double(qMax<qint64>(1, sentMs - first.sentMs));
    const bool underDelivered = delivered < 0.8 * sentRate;
    const bool draining = delivered > 1.1 * sentRate;
    for (const Delivery& d : m_deliveries) {
        if (d.atMs >= nowMs - kShortWindowMs && nowMs - d.atMs >= kShortWindowMs / 2) {
            delivered = qMin(delivered, double(writtenBytes - d.delivered) * 8.0 / double(nowMs - d.atMs));
            break;
        }
    }
    m_deliveryKbps = int(delivered);
    if (nowMs - m_peakAtMs > kPeakWindowMs)
        m_peakKbps /= 2;
    if (delivered >= m_peakKbps) {
        m_peakKbps = int(delivered);
        m_peakAtMs = nowMs;
    }
    const int skipped = m_skipped;
    m_skipped = 0;

    const int before = m_target;
    // A stream that writes next to nothing (all its frames skipped) cannot have made the queue.
    const bool sending = written >= 0.25 * m_target;
    const bool ownQueue = skipped > 0 || (sending && (underDelivered || rising));
    // The backlog of a stall or a drain is leaving, and the rates measured across it mean nothing.
    const bool afterStall = nowMs - m_stallEndMs < kStallHoldMs || nowMs < m_drainUntilMs + kRateWindowMs;
    if (!afterStall && m_queueMs > kQueueHighMs && ownQueue) {
        if (nowMs - m_lastDecreaseMs >= qMax<qint64>(kDecreaseGapMs, rtt + kGrowthIntervalMs)) {
            const double share = m_queueMs > kDrainMs ? kDrainShare : kSettleShare;
            m_target = qMin(m_target, qMax(kMinKbps, int(delivered * share)));
            m_lastDecreaseMs = nowMs;
            if (m_queueMs > kDrainMs && nowMs > m_drainUntilMs + kDrainGapMs)
                m_drainUntilMs = nowMs + kDrainHoldMs;
        }
    } else if (!afterStall && (m_queueMs < kQueueLowMs || (!ownQueue && !draining)) &&
               nowMs - m_lastGrowthMs >= kGrowthIntervalMs && nowMs - m_lastDecreaseMs >= kGrowthIntervalMs) {
        const double growth = m_target < kFarShare * m_peakKbps ? kFarGrowth : kGrowth;
        m_target = qMin(m_cap, qMax(m_target + 1, int(m_target * (1.0 + growth))));
        m_lastGrowthMs = nowMs;
    }
    return m_target != before;
}
