#pragma once

#include "swplay/videodisplay.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The display base a view derives from. After setDstFormat() it holds two frame buffers: the
// current frame, published through the public fields below, and the one the decoder writes.
// A new frame replaces the current one under the frame-buffer lock (a pointer swap), so at most
// one frame is pending and an unread frame is simply replaced by a newer one.
//
// Readers (any thread, typically the GUI thread while painting) call lockFrameBuffer(), read
// m_frameBuffer (m_frameWidth x m_frameHeight pixels, 4 bytes each, stride m_frameWidth x 4), then
// unlockFrameBuffer(). Before the first frame m_frameBuffer is null and both sizes are 0.
class VideoDisplayWinBase : public VideoDisplay
{
public:
    VideoDisplayWinBase() = default;
    ~VideoDisplayWinBase() override = default;

    VideoDisplayWinBase(const VideoDisplayWinBase&) = delete;
    VideoDisplayWinBase& operator=(const VideoDisplayWinBase&) = delete;

    int setDstFormat(int format, int width, int height, int rotate) override;

    void lockFrameBuffer() { m_lock.lock(); }
    void unlockFrameBuffer() { m_lock.unlock(); }

    uint8_t* beginFrame(int* width, int* height) override;
    void endFrame(bool publish) override;

    // Current frame; valid only between lockFrameBuffer() and unlockFrameBuffer().
    uint8_t* m_frameBuffer = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;

    // Frames published so far (for statistics and tests). Thread-safe to read under the lock.
    uint64_t m_frameCount = 0;

private:
    std::mutex m_lock;
    std::mutex m_formatMutex; // guards the format and the buffers' sizes against setDstFormat()
    std::vector<uint8_t> m_buffers[2];
    int m_front = -1; // index of the current frame's buffer, -1 before the first frame
    int m_width = 0;
    int m_height = 0;
};
