#pragma once

#include <cstddef>
#include <cstdint>

namespace swplay {

// Sees the device's sound of a data source as it arrives, still encoded, beside the player (for
// example to store it in a file without decoding it). Calls come from the data source's network
// thread, except the format in force when the observer is set, which is told on the setting
// thread before the setter returns. Every call must return quickly: copy what is needed and hand
// the work to a thread of your own.
class SoundPacketObserver
{
public:
    virtual ~SoundPacketObserver() = default;

    // The sound that follows: codec (1: Opus), samples per second and channel, channels, and the
    // duration of one packet in microseconds.
    virtual void onSoundFormat(int codec, int sampleRate, int channels, int packetUs) = 0;
    // One encoded packet as received, valid only during the call. sequence grows by one a packet
    // (a gap is a lost packet); timestampUs: when its first sample sounds on the device, on the
    // clock of the video's timestamps.
    virtual void onSoundPacket(const uint8_t* data, size_t size, uint32_t sequence, uint64_t timestampUs) = 0;
};

} // namespace swplay
