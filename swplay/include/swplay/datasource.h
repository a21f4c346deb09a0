#pragma once

namespace swplay {
class StreamSink;
}

// A source of one device's stream, driven by an SWPlayer. SWDataSource is the only implementation.
// The player-facing calls (attach, detach, startStreaming) are for SWPlayer and run on the caller's
// thread; they never block on the network.
class DataSource
{
public:
    virtual ~DataSource() = default;

    // Screen-cast mode: 0 no video, 1 tile rate, 3 interactive. Returns 0 (-1 for other values).
    virtual int screenCast(int mode) = 0;
    // Ends the connection and every thread of the source; no listener callback runs after it
    // returns. Idempotent. Returns 0.
    virtual int stop() = 0;

    // The player's end of the stream: video, rotation and stream-size events go to sink from the
    // source's network thread until detach() returns. The sink must outlive the attachment.
    virtual void attach(swplay::StreamSink* sink) = 0;
    virtual void detach() = 0;
    // Opens the connection (once; later calls do nothing). Returns 0, or -1 when no login values
    // were set.
    virtual int startStreaming() = 0;
    // Asks the device for a key frame now (reason: a swwire KeyFrameReason value). Non-blocking;
    // dropped while disconnected (every new connection asks for one anyway).
    virtual void requestKeyFrame(int reason) = 0;
    // Whether the stream as set now is a group tile's (small and low-rate): the player then decodes
    // it on the process's shared decoder threads and the source runs on a shared network thread.
    virtual bool isTileStream() const { return false; }
};
