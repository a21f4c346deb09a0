#pragma once

#include "swplay/videodisplay.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace swplay {
class FrameConverter;
class LatestPicture;
} // namespace swplay

// The display base a view derives from. A new frame becomes current under the frame-buffer lock,
// so at most one frame is pending and an unread frame is simply replaced by a newer one.
//
// The display keeps a reference to the newest decoded picture (presentPicture(), what a player
// uses; no copy of the pixels) and converts it on demand, under the lock, into one of two buffers,
// each allocated on its first conversion:
// - the frame buffer, at the output size of setDstFormat() (the full-size picture: screenshots,
//   probes), read between lockFrameBuffer() and unlockFrameBuffer();
// - the paint buffer, at the size a view paints (setPaintSize()), read between lockPaintBuffer()
//   and unlockFrameBuffer(), so that a view draws it 1:1 instead of scaling the full-size frame;
//   its rows are m_paintStride bytes apart, so that the picture is converted straight into it.
// A buffer that was read since the previous picture (one being painted) gets each new picture
// converted at once on the decoder thread, before the new-frame notice; otherwise the picture is
// converted only when a reader next takes the lock for that buffer. Each picture is converted at
// most once per buffer; a display nobody reads holds no buffer.
//
// Readers (any thread, typically the GUI thread while painting) call a lock function, read the
// public fields it names, then unlockFrameBuffer(). Either lock function converts a pending picture
// on the calling thread before it returns; it may wait for a conversion running on the decoder
// thread. Before the first frame the buffers are null and their sizes 0.
class VideoDisplayWinBase : public VideoDisplay
{
public:
    VideoDisplayWinBase();
    ~VideoDisplayWinBase() override;

    VideoDisplayWinBase(const VideoDisplayWinBase&) = delete;
    VideoDisplayWinBase& operator=(const VideoDisplayWinBase&) = delete;

    // Setting a new size drops the current frame, a pending picture and both buffers.
    int setDstFormat(int format, int width, int height, int rotate) override;
    // The size of the paint buffer, in pixels of the stream's own orientation (clamped to 1..8192).
    // A new size makes the next lockPaintBuffer() convert the current picture again.
    void setPaintSize(int width, int height);
    // Threads each conversion may use (1 by default): more for an interactive view, whose new
    // picture waits on its conversion; one for a tile, as many tiles convert at once.
    void setConversionThreads(int threads);

    // Full-size frame: m_frameBuffer, m_frameWidth, m_frameHeight. A reader that calls this for
    // every frame gets the following pictures converted ahead on the decoder thread.
    void lockFrameBuffer();
    // The same frame for a one-off copy (a screenshot): later pictures are not converted ahead.
    void lockFrameBufferForCopy();
    // Frame at the paint size: m_paintBuffer, m_paintWidth, m_paintHeight. Null (sizes 0) until
    // setPaintSize() was called and a picture came.
    void lockPaintBuffer();
    void unlockFrameBuffer() { m_lock.unlock(); }

    void presentPicture(const AVFrame* picture) override;

    // Current frame at full size; valid only between lockFrameBuffer() and unlockFrameBuffer().
    // Stride m_frameWidth x 4.
    uint8_t* m_frameBuffer = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    // Current frame at the paint size; valid only between lockPaintBuffer() and
    // unlockFrameBuffer(). Rows m_paintStride bytes apart (m_paintWidth x 4 or a little more).
    uint8_t* m_paintBuffer = nullptr;
    int m_paintWidth = 0;
    int m_paintHeight = 0;
    int m_paintStride = 0;

    // Frames published so far, converted or not (for statistics and tests). Thread-safe to read
    // under the lock, or through framesPublished() from any thread.
    uint64_t m_frameCount = 0;
    uint64_t framesPublished();

private:
    // One converted form of the current picture. Under m_lock.
    struct Target
    {
        Target();
        ~Target();
        std::unique_ptr<swplay::FrameConverter> converter;
        std::vector<uint8_t> buffer; // empty until the first conversion
        bool current = false;        // holds the newest picture (or its conversion failed)
        bool readSincePublished = false;
        bool paddedRows = false; // rows FrameConverter::rowBytes() apart, else width x 4
        int stride = 0;          // of buffer
    };

    // Under m_lock: converts the current picture into target at width x height unless it holds it
    // already, and points buffer and its sizes (public fields) at the result. True when converted.
    bool convertInto(Target& target, int width, int height, uint8_t*& buffer, int& bufferWidth,
                     int& bufferHeight);
    void convertFull();
    void convertPaint();

    std::mutex m_lock; // guards everything below and the public fields
    int m_width = 0;
    int m_height = 0;
    int m_paintRequestWidth = 0;
    int m_paintRequestHeight = 0;
    std::unique_ptr<swplay::LatestPicture> m_picture;
    Target m_full;
    Target m_paint;
};
