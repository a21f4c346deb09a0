#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OpusDecoder;

namespace swplay {

// Turns the device's sound packets into PCM with libopus. Used by one thread at a time (the network
// thread). Packets before a format the decoder takes, or of another codec, give no samples.
class SoundDecoder
{
public:
    // Largest packet duration decoded: 120 ms at 48 kHz, Opus's longest.
    static constexpr int kMaxFrames = 5760;

    SoundDecoder() = default;
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // A new stream; false (and no decoding until the next format) when it cannot be decoded here.
    bool setFormat(int codec, int sampleRate, int channels);
    bool ready() const { return m_decoder != nullptr; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // Decodes one packet into pcm (interleaved); returns the frames per channel, 0 for none.
    int decode(const uint8_t* data, size_t size, std::vector<int16_t>& pcm);

private:
    void reset();

    OpusDecoder* m_decoder = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
};

} // namespace swplay
