#pragma once

#include <QIODevice>

#include <cstdint>
#include <deque>
#include <mutex>

// The device's decoded sound on its way to the audio output: the network thread pushes samples in,
// the output pulls them (GUI thread). It holds at most kMaxBufferedMs; what comes in beyond that
// pushes the oldest samples out, so a burst that arrives late is skipped rather than played late
// and the sound never drifts behind the picture. Reading an empty buffer gives silence, which keeps
// the output running without building up a backlog. Thread-safe.
class SoundBuffer : public QIODevice
{
    Q_OBJECT
public:
    static constexpr int kMaxBufferedMs = 40;

    explicit SoundBuffer(QObject* parent = nullptr);

    // The samples that follow are of this rate and channel count; drops what is held.
    void setFormat(int sampleRate, int channels);
    // frames samples per channel, interleaved, in the last format set.
    void push(const int16_t* samples, int frames);
    void clear();
    // Milliseconds of sound held now.
    int bufferedMs() const;
    // Samples per channel pushed out unplayed so far.
    qint64 skippedFrames() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    mutable std::mutex m_mutex;
    std::deque<int16_t> m_samples;
    int m_sampleRate = 48000;
    int m_channels = 1;
    qint64 m_skipped = 0;
};
