#pragma once

#include <cstdint>

struct AVFrame;

// Where a player puts decoded frames. VideoDisplayWinBase is the implementation to derive from;
// the player only uses this interface.
class VideoDisplay
{
public:
    virtual ~VideoDisplay() = default;

    // Output format: format -1 (or 0) is 32-bit B,G,R,A bytes in memory (what QImage::Format_ARGB32
    // reads on little-endian machines); width x height the frame size (every stream is scaled to
    // it); rotate is ignored. Call before handing the display to a player. Returns 0, or -1 for an
    // unsupported format or a size of zero or less.
    virtual int setDstFormat(int format, int width, int height, int rotate) = 0;

    // Decoder side, called on the player's decoder thread only: picture (a libavcodec picture)
    // becomes the current frame, replacing any frame not read yet, and onNewFrame() follows;
    // ignored when no format was set. The display keeps its own reference and may convert the
    // picture to the output format at once or later, when a reader first takes the frame-buffer
    // lock; the caller may reuse picture once this returns.
    virtual void presentPicture(const AVFrame* picture) = 0;

    // Notices, called on a library thread (rotation: the network thread; new frame: the decoder
    // thread) without the frame-buffer lock, but while the player holds its display in use: a
    // notice must return quickly and must not call setDisplay() or stop() on the player (post the
    // work to another thread instead).
    // The device screen turned: rotation in quarter turns, even values portrait, odd landscape.
    virtual void onScreenRotation(int rotation) { (void)rotation; }
    // A new frame is current; read it between lockFrameBuffer() and unlockFrameBuffer().
    virtual void onNewFrame() {}
};
