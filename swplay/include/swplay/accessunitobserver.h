#pragma once

#include <cstddef>
#include <cstdint>

namespace swplay {

// Sees the H.264 stream of a data source as it arrives, beside the player (for example to write it
// to a file without decoding it again). Every call comes from the data source's network thread,
// after the player got the same event, and must return quickly: copy what is needed and hand the
// work to a thread of your own.
class AccessUnitObserver
{
public:
    virtual ~AccessUnitObserver() = default;

    // One access unit (Annex B), as received; key frames carry SPS and PPS in front. The bytes are
    // only valid during the call. timestampUs is the device's capture time.
    virtual void onAccessUnit(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs) = 0;
    // A new connection was accepted; rotation is the device's (0..3 quarter turns).
    virtual void onStreamRestart(int rotation) = 0;
    // The device screen turned (0..3 quarter turns; even: portrait).
    virtual void onRotation(int rotation) = 0;
};

} // namespace swplay
