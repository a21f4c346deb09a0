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
// buffer. Frames written with beginFrame() and endFrame() go into a second buffer and are swapped in
// on publication.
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

    // Setting a new size drops the current frame, a pending picture and the frame buffers.
    int setDstFormat(int format, int width, int height, int rotate) override;

    void lockFrameBuffer();
    void unlockFrameBuffer() { m_lock.unlock(); }

    uint8_t* beginFrame(int* width, int* height) override;
    void endFrame(bool publish) override;
    void presentPicture(const AVFrame* picture) override;

    // Current frame; valid only between lockFrameBuffer() and unlockFrameBuffer().
    uint8_t* m_frameBuffer = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;

    // Frames published so far, converted or not (for statistics and tests). Thread-safe to read
    // under the lock.
    uint64_t m_frameCount = 0;

private:
    // Under m_lock: converts a pending picture into the current frame's buffer.
    void convertPending();
    std::vector<uint8_t>& ensureBuffer(int index);

    std::mutex m_lock;
    std::mutex m_formatMutex;          // guards the format and the buffers' sizes against setDstFormat()
    std::vector<uint8_t> m_buffers[2]; // empty until first used
    int m_front = -1; // index of the current frame's buffer, -1 before the first frame; under m_lock
    int m_back = 1;   // buffer between beginFrame() and endFrame(); never m_front, nor 0 while m_front is -1
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<swplay::LatestPicture> m_picture; // under m_lock
    bool m_readSincePublished = false;                // under m_lock
};
