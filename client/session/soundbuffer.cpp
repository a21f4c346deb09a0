/*
 * Queues interleaved 16-bit samples between push(), which adds a packet, and readData(), which
 * hands them out resampled. A packet first goes through updateTarget(), which turns its lateness
 * into a target fill; readData() then sets its reading speed from the distance between fill and
 * target. The queue switches between filling, when silence goes out, and playing. One mutex guards
 * this shared state, and heldMs() and updateTarget() expect the caller to hold it.
 */
#include "session/soundbuffer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}
} // namespace

SoundBuffer::SoundBuffer(QObject* parent) : QIODevice(parent) {}

void SoundBuffer::setFormat(int sampleRate, int channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The minimum of 1 keeps the later divisions by rate and channel count valid.
    m_sampleRate = std::max(1, sampleRate);
    m_channels = std::max(1, channels);
    m_samples.clear();
    m_filling = true;
    m_started = false;
    m_position = 0;
    m_lastArrivalMs = -1;
}

void SoundBuffer::push(const int16_t* samples, int frames)
{
    // The time is taken before the lock, so waiting for a reader does not count as a late packet.
    push(samples, frames, monotonicMs());
}

void SoundBuffer::push(const int16_t* samples, int frames, qint64 arrivalMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (frames <= 0)
        return;
    updateTarget(arrivalMs);
    // Set after updateTarget(), which needs the duration of the packet before this one: 960 frames
    // at 48000 Hz last 20 ms, so a packet arriving 35 ms after them is 15 ms late and asks for 15
    // + 10 = 25 ms.
    m_lastDurationMs = frames * 1000.0 / m_sampleRate;
    m_samples.insert(m_samples.end(), samples, samples + size_t(frames) * size_t(m_channels));
    const size_t cap = size_t(m_sampleRate) * kMaxBufferedMs / 1000 * size_t(m_channels);
    if (m_samples.size() > cap) {
        const size_t excess = (m_samples.size() - cap) / size_t(m_channels) * size_t(m_channels);
        m_samples.erase(m_samples.begin(), m_samples.begin() + long(excess));
        m_skipped += qint64(excess) / m_channels;
    }
}

void SoundBuffer::updateTarget(qint64 nowMs)
{
    if (m_lastArrivalMs >= 0) {
        const double extra = std::max(0.0, double(nowMs - m_lastArrivalMs) - m_lastDurationMs);
        m_jitterMs = std::max(m_jitterMs, extra);
    } else {
        m_windowStartMs = nowMs;
    }
    m_lastArrivalMs = nowMs;
    // A long pause can end several windows at once, and the old wait is halved for each: 4980 ms
    // becomes 2490, then 1245.
    while (nowMs - m_windowStartMs >= kJitterWindowMs) {
        m_olderJitterMs = std::max(m_jitterMs, m_olderJitterMs) / 2;
        m_jitterMs = 0;
        m_windowStartMs += kJitterWindowMs;
    }
    const double wait = std::max(m_jitterMs, m_olderJitterMs);
    m_targetMs = std::clamp(int(std::ceil(wait)) + kSafetyMs, kMinTargetMs, kMaxTargetMs);
}

void SoundBuffer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.clear();
    m_filling = true;
    m_position = 0;
}

int SoundBuffer::heldMs() const
{
    return int(m_samples.size() * 1000 / (size_t(m_sampleRate) * size_t(m_channels)));
}

int SoundBuffer::bufferedMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return heldMs();
}

int SoundBuffer::targetMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targetMs;
}

qint64 SoundBuffer::skippedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_skipped;
}

qint64 SoundBuffer::silentFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_silent;
}

qint64 SoundBuffer::bytesAvailable() const
{
    // Silence stands in for missing samples: the output may always read.
    return QIODevice::bytesAvailable() + 4096;
}

qint64 SoundBuffer::readData(char* data, qint64 maxSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t channels = size_t(m_channels);
    const size_t frames = size_t(maxSize) / sizeof(int16_t) / channels;
    auto* out = reinterpret_cast<int16_t*>(data);
    if (m_filling && heldMs() >= m_targetMs) {
        m_filling = false;
        m_started = true;
    }
    // Towards the target: 10 ms too much is read 1 % faster.
    const double ratio = 1.0 + std::clamp((heldMs() - m_targetMs) / 1000.0, -kMaxCorrection, kMaxCorrection);
    // With 50 ms held for a target of 30, the ratio is 1.02, so 480 frames out use up about 490
    // held ones.
    size_t done = 0;
    if (!m_filling) {
        const size_t held = m_samples.size() / channels;
        for (; done < frames; ++done) {
            const size_t at = size_t(m_position);
            // Interpolation needs the following frame too, so the last frame held stays queued
            // until more arrive.
            if (at + 1 >= held)
                break;
            const double f = m_position - double(at);
            for (size_t c = 0; c < channels; ++c) {
                const double a = m_samples[at * channels + c];
                const double b = m_samples[(at + 1) * channels + c];
                out[done * channels + c] = int16_t(std::lround(a + (b - a) * f));
            }
            m_position += ratio;
        }
        // Whole frames read are dropped and the fraction is kept, so the next call goes on from
        // the same point: 489.6 drops 489 and keeps 0.6.
        const size_t used = std::min(size_t(m_position), held);
        m_samples.erase(m_samples.begin(), m_samples.begin() + long(used * channels));
        m_position -= double(used);
        if (done < frames) {
            m_filling = true; // ran empty: wait for the target again
            m_position = 0;
        }
    }
    std::memset(out + done * channels, 0, (frames - done) * channels * sizeof(int16_t));
    // Silence before the first fill is the normal lead-in, not a gap, so it is not counted.
    if (m_started)
        m_silent += qint64(frames - done);
    return qint64(frames * channels * sizeof(int16_t));
}

qint64 SoundBuffer::writeData(const char*, qint64)
{
    return -1;
}
