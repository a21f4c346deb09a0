#pragma once

#include "swplay/videodisplay.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace swplay {
class LatestPicture;
}

// The display base a view derives from. A new frame becomes current under the frame-buffer lock,
// so at most one frame is pending and an unread frame is simply replaced by a newer one.
//
// Decoded pictures (presentPicture(), what a player uses) are converted to the output format into a
// single frame buffer, under the lock, allocated on the first conversion. A display that was read
// since its previous frame (one being painted) gets each picture converted at once on the decoder
// thread, before the new-frame notice. Otherwise the picture is kept as it came from the decoder
// (a reference, no copy) and converted only when a reader next takes the lock. A display nobody
// reads therefore converts at most once after its last read and, if never read, holds no frame
// buffer.
//
// Readers (any thread, typically the GUI thread while painting) call lockFrameBuffer(), read
// m_frameBuffer (m_frameWidth x m_frameHeight pixels, 4 bytes each, stride m_frameWidth x 4), then
// unlockFrameBuffer(). lockFrameBuffer() converts a pending picture on the calling thread before it
// returns; the lock may wait for a conversion running on the decoder thread. Before the first frame
// m_frameBuffer is null and both sizes are 0.
class VideoDisplayWinBase : public VideoDisplay
{
public:
    VideoDisplayWinBase();
    ~VideoDisplayWinBase() override;

    VideoDisplayWinBase(const VideoDisplayWinBase&) = delete;
    VideoDisplayWinBase& operator=(const VideoDisplayWinBase&) = delete;

    // Setting a new size drops the current frame, a pending picture and the frame buffer.
    int setDstFormat(int format, int width, int height, int rotate) override;

    void lockFrameBuffer();
    void unlockFrameBuffer() { m_lock.unlock(); }

    void presentPicture(const AVFrame* picture) override;

    // Current frame; valid only between lockFrameBuffer() and unlockFrameBuffer().
    uint8_t* m_frameBuffer = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;

    // Frames published so far, converted or not (for statistics and tests). Thread-safe to read
    // under the lock.
    uint64_t m_frameCount = 0;

private:
    // Under m_lock: converts a pending picture into the frame buffer.
    void convertPending();

    std::mutex m_lock;             // guards everything below and the public fields
    std::vector<uint8_t> m_buffer; // empty until the first conversion
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<swplay::LatestPicture> m_picture; // under m_lock
    bool m_readSincePublished = false;                // under m_lock
};
