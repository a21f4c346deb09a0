#pragma once

#include <QIODevice>

#include <cstdint>
#include <deque>
#include <mutex>

// The device's decoded sound on its way to the audio output, an adaptive jitter buffer: the network
// thread pushes packets in as they arrive, the output pulls samples (GUI thread) at its own clock.
//
// - Its target fill follows the arrivals: the longest wait between two packets beyond their own
//   duration over the last kJitterWindowMs (older waits count at half their length per window),
//   plus kSafetyMs, between kMinTargetMs and kMaxTargetMs. So it grows at once with a bursty link and
//   shrinks back when the link calms down, and the sound stays within kMaxTargetMs of the picture.
// - Drift between the device's clock and the output's is taken up by resampling what is read by at
//   most kMaxCorrection (linear interpolation), towards the target, never by dropping or inserting:
//   a fill above the target is read a little faster, one below a little slower.
// - Running empty, it plays silence until it holds its target again, so one late packet costs one
//   gap, not a stutter; above kMaxBufferedMs (a burst after a stall) the oldest samples go.
// Thread-safe.
class SoundBuffer : public QIODevice
{
    Q_OBJECT
public:
    static constexpr int kMinTargetMs = 20;
    static constexpr int kMaxTargetMs = 60;
    static constexpr int kSafetyMs = 10;
    static constexpr int kMaxBufferedMs = kMaxTargetMs + 30;
    static constexpr int kJitterWindowMs = 2000;
    static constexpr double kMaxCorrection = 0.02;

    explicit SoundBuffer(QObject* parent = nullptr);

    // The samples that follow are of this rate and channel count; drops what is held.
    void setFormat(int sampleRate, int channels);
    // frames samples per channel, interleaved, in the last format set, arriving now.
    void push(const int16_t* samples, int frames);
    // The same, arriving at arrivalMs of one monotonic clock (tests give their own times).
    void push(const int16_t* samples, int frames, qint64 arrivalMs);
    void clear();
    // Milliseconds of sound held now.
    int bufferedMs() const;
    // The fill the buffer aims at now, in ms.
    int targetMs() const;
    // Samples per channel pushed out unplayed so far (above kMaxBufferedMs).
    qint64 skippedFrames() const;
    // Samples per channel of silence played since the buffer first held its target (gaps).
    qint64 silentFrames() const;

    // Always unbuffered: QIODevice's own read-ahead would pull far more than the output asks for.
    bool open(OpenMode mode) override { return QIODevice::open(mode | Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    int heldMs() const; // under m_mutex
    void updateTarget(qint64 nowMs);

    mutable std::mutex m_mutex;
    std::deque<int16_t> m_samples;
    int m_sampleRate = 48000;
    int m_channels = 1;
    qint64 m_skipped = 0;
    qint64 m_silent = 0;
    bool m_filling = true;  // playing silence until the target is held
    bool m_started = false; // the target was held once since the format
    double m_position = 0;  // fraction of a frame already read
    qint64 m_lastArrivalMs = -1;
    double m_lastDurationMs = 0;
    double m_jitterMs = 0;      // the window's longest extra wait
    double m_olderJitterMs = 0; // the previous window's, halved
    qint64 m_windowStartMs = 0;
    int m_targetMs = kMinTargetMs;
};
