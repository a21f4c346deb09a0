#pragma once

#include <cstdint>

namespace swplay {

// Takes the device's sound from a data source, decoded to 16-bit PCM. Every call comes from the data
// source's network thread and must return quickly: copy the samples (into a bounded buffer that an
// audio output drains, for example) and do nothing that waits.
class SoundSink
{
public:
    virtual ~SoundSink() = default;

    // The samples that follow have this rate (per second and channel) and channel count.
    virtual void onSoundFormat(int sampleRate, int channels) = 0;
    // frames samples per channel, interleaved, valid only during the call. timestampUs: when the first
    // of them sounds on the device, on the clock of the video's timestamps.
    virtual void onSoundSamples(const int16_t* samples, int frames, uint64_t timestampUs) = 0;
};

} // namespace swplay
