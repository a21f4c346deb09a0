#pragma once

#include <QtGlobal>

#include <deque>
#include <utility>

// The congestion controller of one stream, on the device: it measures the path with the device's
// own pings, which leave behind every video byte written before them, so that each pong tells
// (a) the round trip including every queue on the way down (the device's, the kernel's, the
// network's) and (b) that every byte written before its ping has reached the client. From these:
//   - the base round trip: the smallest of the last kBaseWindowMs, so a long path is not congestion;
//   - the queue delay: the round trip's rise over the base (the least of the last two samples, so
//     that one late packet of a jittery link is not a queue);
//   - the delivery rate the client sees and the rate the device wrote, over the last kRateWindowMs.
// and drives the encoder's target bit rate continuously between kMinKbps and the level's rate (the
// cap):
//   - overuse, a queue of the stream's own (never while the stream writes under kRoomyShare of
//     the rate the link carries its frames at, setLinkCapacity()): the queue delay is above
//     kQueueHighMs and less is delivered than was written (under 80 % over kRateWindowMs), or
//     frames were skipped because
//     the link took nothing, or the delay rose by kRiseMs over its least of the last kRiseWindowMs
//     (a download's standing queue does not rise): the target drops to kSettleShare of the
//     delivery rate (the lesser of the last kRateWindowMs and the last kShortWindowMs, so that a
//     sudden drop of the link is seen at once), to kDrainShare when the queue is deeper than
//     kDrainMs; at most once per round trip and kDecreaseGapMs. A deep queue also starts a drain (not within
//     kDrainGapMs of the last one): for up to kDrainHoldMs, while the queue stays above
//     kQueueHighMs, the device encodes no frames (wantsSkip()), so what queued leaves at the link's
//     full rate. A stream that writes under a quarter of its target has no queue of its own.
//   - a stall (no pong for kStallGapMs on a link without a queue, as while TCP recovers from a
//     loss) is not a lower rate: the backlog leaves at the link's rate once it ends, so for
//     kStallHoldMs after it the target holds and the delivery rate is measured afresh.
//   - a queue it did not make (a download through the same bottleneck): the delay is high but
//     everything written is delivered, or the frames still cross fast: the target holds and may
//     grow, so the stream keeps its share (foreignQueueMs()).
//   - otherwise, once the queue is under kQueueLowMs or everything written is delivered (and the
//     queue is not draining): the target grows by kGrowth per kGrowthIntervalMs, by kFarGrowth while
//     it is under half of what the link delivered within kPeakWindowMs (back from 2 to 20 Mbit/s,
//     or after a download, in a few seconds).
// Pure logic: times in ms of one monotonic clock, rates in kbit/s. Used on the connection's thread.
class RateController
{
public:
    static constexpr int kMinKbps = 200;
    static constexpr int kPingIntervalMs = 50;
    static constexpr int kBaseWindowMs = 10000;
    static constexpr int kRateWindowMs = 500;
    static constexpr int kQueueLowMs = 10;
    static constexpr int kQueueHighMs = 25;
    static constexpr int kDrainMs = 60;
    static constexpr double kGrowth = 0.08;
    // Far below what the link delivered within kPeakWindowMs the target grows by kFarGrowth.
    static constexpr double kFarGrowth = 0.2;
    static constexpr double kFarShare = 0.5;
    static constexpr int kPeakWindowMs = 10000;
    // Decreases follow each other at least this far apart (and a round trip).
    static constexpr int kDecreaseGapMs = 500;
    static constexpr double kSettleShare = 0.85;
    static constexpr double kDrainShare = 0.5;
    static constexpr int kStallGapMs = 150;
    static constexpr int kShortWindowMs = 200;
    static constexpr int kRiseMs = 30;
    static constexpr int kRiseWindowMs = 1000;
    static constexpr int kDrainHoldMs = 500;
    // A drain starts only this long after the previous one ended.
    static constexpr int kDrainGapMs = 2000;
    static constexpr int kStallHoldMs = 300;
    static constexpr int kGrowthIntervalMs = 200;

    // The level's rate: the target never goes above it; a new cap below the target lowers it.
    void setCap(int kbps);
    int cap() const { return m_cap; }
    int targetKbps() const { return m_target; }

    // A pong arrived at nowMs for a ping sent at sentMs, when writtenBytes had been written before
    // the ping; totalWritten: bytes written so far. Returns whether the target changed.
    bool onPong(qint64 nowMs, qint64 sentMs, qint64 writtenBytes, qint64 totalWritten);
    // A frame was not encoded because the device's unsent bytes were over their bound.
    void onSkipped() { ++m_skipped; }
    // The rate the link carries the stream's frames at (LinkCapacity; 0: not known). Where the
    // stream writes under kRoomyShare of it, a queue is not the stream's own.
    void setLinkCapacity(int kbps) { m_capacityKbps = kbps; }
    static constexpr double kRoomyShare = 0.67;
    // Whether a frame due now should not be encoded: the stream drains a queue of its own.
    bool wantsSkip(qint64 nowMs) const { return nowMs < m_drainUntilMs && m_queueMs > kQueueHighMs; }

    // The path as last measured (0 before the first pong).
    int baseRttMs() const { return m_base.empty() ? 0 : int(m_base.front().rttMs); }
    int queueDelayMs() const { return m_queueMs; }
    int deliveryKbps() const { return m_deliveryKbps; }
    // The queue delay while the last pong read it as a queue the stream did not make (0 otherwise):
    // what the stream's bytes wait behind without being the cause.
    int foreignQueueMs() const { return m_foreignQueueMs; }

private:
    struct Delays
    {
        int previousQueueMs = 0;
        bool rising = false; // over the least of the last kRiseWindowMs
    };
    struct Rates
    {
        double delivered = 0; // kbit/s
        double written = 0;   // kbit/s
        bool underDelivered = false;
        bool draining = false;
    };
    // The base round trip, the queue delay and its rise, from one round trip.
    Delays measureDelays(qint64 nowMs, qint64 rtt);
    // The rates over the last kRateWindowMs; false while that window is too short to tell.
    bool measureRates(qint64 nowMs, qint64 sentMs, qint64 writtenBytes, qint64 totalWritten, Rates* rates);

    struct Rtt
    {
        qint64 atMs;
        qint64 rttMs;
    };
    struct Delivery
    {
        qint64 atMs;
        qint64 sentMs;    // the ping's departure
        qint64 delivered; // bytes known to have arrived
        qint64 written;   // bytes written by then
    };

    int m_cap = 0;
    int m_target = 0;
    std::deque<Rtt> m_base; // increasing rtt from the front: the window's minimum first
    std::deque<Delivery> m_deliveries;
    qint64 m_lastRtt = -1;
    int m_queueMs = 0;
    int m_foreignQueueMs = 0;
    int m_capacityKbps = 0;
    int m_deliveryKbps = 0;
    int m_skipped = 0;
    qint64 m_lastDecreaseMs = -1000000;
    qint64 m_lastGrowthMs = -1000000;
    qint64 m_lastPongMs = -1;
    int m_peakKbps = 0;
    qint64 m_peakAtMs = 0;
    qint64 m_drainUntilMs = -1;
    std::deque<std::pair<qint64, int>> m_recentQueueMs; // (time, queue delay) of the last kRiseWindowMs
    qint64 m_stallEndMs = -1000000;
};
