#pragma once

#include <cstddef>
#include <cstdint>

namespace swplay {

// What a data source hands to its player. Implemented inside the library by SWPlayer; every call
// comes from the data source's network thread and must not block for long.
class StreamSink
{
public:
    virtual ~StreamSink() = default;

    // One H.264 access unit (Annex B). The bytes are only valid during the call. Returns false
    // when the packet was dropped and the stream needs a key frame to go on.
    virtual bool onVideoPacket(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs) = 0;
    // The device screen turned (0..3 quarter turns; even: portrait).
    virtual void onRotation(int rotation) = 0;
    // A new connection was accepted: decoding starts over and waits for a key frame.
    virtual void onStreamRestart() = 0;
    // The device was asked for no video (screen cast 0), from any thread: the decoder may let go of
    // its state; the stream resumes with a key frame.
    virtual void onStreamPaused() {}
    // The device's sound from now on: codec (1: Opus), samples per second and channel, channels.
    virtual void onSoundFormat(int codec, int sampleRate, int channels) = 0;
    // One encoded sound packet, valid only during the call; timestampUs: when its first sample
    // sounds on the device, on the clock of the video timestamps.
    virtual void onSoundPacket(const uint8_t* data, size_t size, uint64_t timestampUs) = 0;
};

} // namespace swplay
