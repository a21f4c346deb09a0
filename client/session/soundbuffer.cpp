/*
 * Queues interleaved 16-bit samples between a producer calling push and an audio output reading
 * through QIODevice. One mutex guards format, queue and skip count, so the two sides may run on
 * different threads. Latency stays bounded because push drops the oldest sound, while reads pad a
 * shortage with silence.
 */
#include "session/soundbuffer.h"

#include <algorithm>
#include <cstring>

SoundBuffer::SoundBuffer(QObject* parent) : QIODevice(parent) {}

void SoundBuffer::setFormat(int sampleRate, int channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At least 1, since bufferedMs and readData divide by these values.
    m_sampleRate = std::max(1, sampleRate);
    m_channels = std::max(1, channels);
    m_samples.clear();
}

void SoundBuffer::push(const int16_t* samples, int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.insert(m_samples.end(), samples, samples + size_t(frames) * size_t(m_channels));
    // Rounded to whole frames before multiplying by channels, so trimming never splits a frame and
    // swaps channels.
    const size_t cap = size_t(m_sampleRate) * kMaxBufferedMs / 1000 * size_t(m_channels);
    if (m_samples.size() > cap) {
        const size_t excess = m_samples.size() - cap;
        m_samples.erase(m_samples.begin(), m_samples.begin() + long(excess));
        m_skipped += qint64(excess) / m_channels;
    }
}

void SoundBuffer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_samples.clear();
}

int SoundBuffer::bufferedMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_samples.size() * 1000 / (size_t(m_sampleRate) * size_t(m_channels)));
}

qint64 SoundBuffer::skippedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_skipped;
}

qint64 SoundBuffer::bytesAvailable() const
{
    // Silence stands in for missing samples: the output may always read.
    return QIODevice::bytesAvailable() + 4096;
}

qint64 SoundBuffer::readData(char* data, qint64 maxSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Whole frames only: in stereo, 4098 bytes hold 2049 samples, so 2048 are delivered and 4096
    // returned.
    const size_t wanted = size_t(maxSize) / sizeof(int16_t) / size_t(m_channels) * size_t(m_channels);
    const size_t n = std::min(wanted, m_samples.size());
    auto* out = reinterpret_cast<int16_t*>(data);
    std::copy(m_samples.begin(), m_samples.begin() + long(n), out);
    m_samples.erase(m_samples.begin(), m_samples.begin() + long(n));
    std::memset(out + n, 0, (wanted - n) * sizeof(int16_t));
    return qint64(wanted * sizeof(int16_t));
}

qint64 SoundBuffer::writeData(const char*, qint64)
{
    // Refuses QIODevice writes; samples enter through push.
    return -1;
}
