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
    const Delays delays = measureDelays(nowMs, rtt);
    if (m_lastPongMs >= 0 && nowMs - m_lastPongMs >= kStallGapMs && delays.previousQueueMs < kQueueHighMs) {
        m_stallEndMs = nowMs;
        m_deliveries.clear();
    }
    m_lastPongMs = nowMs;
    Rates rates;
    if (!measureRates(nowMs, sentMs, writtenBytes, totalWritten, &rates))
        return false;
    const int skipped = m_skipped;
    m_skipped = 0;

    const int before = m_target;
    // A stream that writes next to nothing (all its frames skipped) cannot have made the queue.
    const bool sending = rates.written >= 0.25 * m_target;
    // Frames that cross the link much faster than the stream makes them wait behind someone else
    // (the written rate over a short window may hold a frame more: no more than the target counts).
    const bool roomy =
        m_capacityKbps > 0 && qMin<double>(rates.written, m_target) < kRoomyShare * m_capacityKbps;
    const bool ownQueue = !roomy && (skipped > 0 || (sending && (rates.underDelivered || delays.rising)));
    m_foreignQueueMs = ownQueue || m_queueMs < kQueueLowMs ? 0 : m_queueMs;
    // The backlog of a stall or a drain is leaving, and the rates measured across it mean nothing.
    const bool settling = nowMs - m_stallEndMs < kStallHoldMs || nowMs < m_drainUntilMs + kRateWindowMs;
    if (settling)
        return false;
    if (m_queueMs > kQueueHighMs && ownQueue) {
        if (nowMs - m_lastDecreaseMs >= qMax<qint64>(kDecreaseGapMs, rtt + kGrowthIntervalMs)) {
            const double share = m_queueMs > kDrainMs ? kDrainShare : kSettleShare;
            m_target = qMin(m_target, qMax(kMinKbps, int(rates.delivered * share)));
            m_lastDecreaseMs = nowMs;
            if (m_queueMs > kDrainMs && nowMs > m_drainUntilMs + kDrainGapMs)
                m_drainUntilMs = nowMs + kDrainHoldMs;
        }
    } else if ((m_queueMs < kQueueLowMs || (!ownQueue && !rates.draining)) &&
               nowMs - m_lastGrowthMs >= kGrowthIntervalMs && nowMs - m_lastDecreaseMs >= kGrowthIntervalMs) {
        const double growth = m_target < kFarShare * m_peakKbps ? kFarGrowth : kGrowth;
        m_target = qMin(m_cap, qMax(m_target + 1, int(m_target * (1.0 + growth))));
        m_lastGrowthMs = nowMs;
    }
    return m_target != before;
}

RateController::Delays RateController::measureDelays(qint64 nowMs, qint64 rtt)
{
    while (!m_base.empty() && m_base.back().rttMs >= rtt)
        m_base.pop_back();
    m_base.push_back({nowMs, rtt});
    while (m_base.front().atMs < nowMs - kBaseWindowMs)
        m_base.pop_front();
    const qint64 smoothed = m_lastRtt < 0 ? rtt : qMin(rtt, m_lastRtt);
    m_lastRtt = rtt;
    m_queueMs = int(smoothed - m_base.front().rttMs);

    Delays delays;
    delays.previousQueueMs = m_recentQueueMs.empty() ? 0 : m_recentQueueMs.back().second;
    m_recentQueueMs.push_back({nowMs, m_queueMs});
    while (m_recentQueueMs.front().first < nowMs - kRiseWindowMs)
        m_recentQueueMs.pop_front();
    int leastQueueMs = m_queueMs;
    for (const auto& q : m_recentQueueMs)
        leastQueueMs = qMin(leastQueueMs, q.second);
    delays.rising = m_queueMs - leastQueueMs > kRiseMs;
    return delays;
}

bool RateController::measureRates(qint64 nowMs, qint64 sentMs, qint64 writtenBytes, qint64 totalWritten,
                                  Rates* rates)
{
    m_deliveries.push_back({nowMs, sentMs, writtenBytes, totalWritten});
    while (m_deliveries.size() > 2 && m_deliveries[1].atMs <= nowMs - kRateWindowMs)
        m_deliveries.pop_front();
    const Delivery& first = m_deliveries.front();
    const qint64 spanMs = nowMs - first.atMs;
    if (spanMs < kRateWindowMs / 2)
        return false;
    rates->delivered = double(writtenBytes - first.delivered) * 8.0 / double(spanMs);
    rates->written = double(totalWritten - first.written) * 8.0 / double(spanMs);
    // The same bytes as they were written (between the pings' departures): arriving slower than
    // they left means a queue grows; faster, that one drains.
    const double sentRate =
        double(writtenBytes - first.delivered) * 8.0 / double(qMax<qint64>(1, sentMs - first.sentMs));
    rates->underDelivered = rates->delivered < 0.8 * sentRate;
    rates->draining = rates->delivered > 1.1 * sentRate;
    // A link that just dropped shows in the last kShortWindowMs first.
    for (const Delivery& d : m_deliveries) {
        if (d.atMs >= nowMs - kShortWindowMs && nowMs - d.atMs >= kShortWindowMs / 2) {
            rates->delivered =
                qMin(rates->delivered, double(writtenBytes - d.delivered) * 8.0 / double(nowMs - d.atMs));
            break;
        }
    }
    m_deliveryKbps = int(rates->delivered);
    if (nowMs - m_peakAtMs > kPeakWindowMs)
        m_peakKbps /= 2;
    if (rates->delivered >= m_peakKbps) {
        m_peakKbps = int(rates->delivered);
        m_peakAtMs = nowMs;
    }
    return true;
}
