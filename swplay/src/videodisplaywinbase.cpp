#include "swplay/videodisplaywinbase.h"

#include "latestpicture.h"

VideoDisplayWinBase::VideoDisplayWinBase() : m_picture(std::make_unique<swplay::LatestPicture>()) {}

VideoDisplayWinBase::~VideoDisplayWinBase() = default;

int VideoDisplayWinBase::setDstFormat(int format, int width, int height, int rotate)
{
    (void)rotate;
    if ((format != -1 && format != 0) || width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (width == m_width && height == m_height) {
        return 0;
    }
    m_width = width;
    m_height = height;
    m_frameBuffer = nullptr;
    m_frameWidth = 0;
    m_frameHeight = 0;
    m_picture->release();
    m_readSincePublished = false;
    std::vector<uint8_t>().swap(m_buffer);
    return 0;
}

void VideoDisplayWinBase::lockFrameBuffer()
{
    m_lock.lock();
    convertPending();
    m_readSincePublished = true;
}

void VideoDisplayWinBase::convertPending()
{
    if (m_picture->empty() || m_width == 0) {
        return;
    }
    // Converting in place is safe: readers only look at the frame under this lock.
    const size_t size = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    if (m_buffer.size() != size) {
        m_buffer.assign(size, 0);
    }
    if (!m_picture->convertInto(m_buffer.data(), m_width, m_height)) {
        return; // an unconvertible picture is dropped; the previous frame, if any, stays current
    }
    m_frameBuffer = m_buffer.data();
    m_frameWidth = m_width;
    m_frameHeight = m_height;
}

void VideoDisplayWinBase::presentPicture(const AVFrame* picture)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_width == 0 || !m_picture->hold(picture)) {
            return;
        }
        ++m_frameCount;
        if (m_readSincePublished) {
            // Someone is painting this display: convert here, on the decoder thread, so the reader
            // finds the frame ready instead of converting it on its own (GUI) thread.
            convertPending();
            m_readSincePublished = false;
        }
    }
    onNewFrame();
}
