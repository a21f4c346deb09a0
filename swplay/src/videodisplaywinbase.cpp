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
    std::lock_guard<std::mutex> format_lock(m_formatMutex);
    std::lock_guard<std::mutex> lock(m_lock);
    if (width == m_width && height == m_height) {
        return 0;
    }
    m_width = width;
    m_height = height;
    m_front = -1;
    m_frameBuffer = nullptr;
    m_frameWidth = 0;
    m_frameHeight = 0;
    m_picture->release();
    m_readSincePublished = false;
    for (std::vector<uint8_t>& buffer : m_buffers) {
        std::vector<uint8_t>().swap(buffer);
    }
    return 0;
}

void VideoDisplayWinBase::lockFrameBuffer()
{
    m_lock.lock();
    convertPending();
    m_readSincePublished = true;
}

std::vector<uint8_t>& VideoDisplayWinBase::ensureBuffer(int index)
{
    std::vector<uint8_t>& buffer = m_buffers[index];
    const size_t size = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    if (buffer.size() != size) {
        buffer.assign(size, 0);
    }
    return buffer;
}

void VideoDisplayWinBase::convertPending()
{
    if (m_picture->empty() || m_width == 0) {
        return;
    }
    // Converting in place is safe: readers only look at the current frame under this lock, and the
    // writer between beginFrame() and endFrame() uses the other buffer.
    const int target = m_front < 0 ? 0 : m_front;
    std::vector<uint8_t>& buffer = ensureBuffer(target);
    if (!m_picture->convertInto(buffer.data(), m_width, m_height)) {
        return; // an unconvertible picture is dropped; the previous frame stays current
    }
    m_front = target;
    m_frameBuffer = buffer.data();
    m_frameWidth = m_width;
    m_frameHeight = m_height;
}

uint8_t* VideoDisplayWinBase::beginFrame(int* width, int* height)
{
    m_formatMutex.lock(); // held until endFrame(), so the sizes cannot change under the writer
    if (m_width == 0) {
        m_formatMutex.unlock();
        return nullptr;
    }
    *width = m_width;
    *height = m_height;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_back = m_front == 1 ? 0 : 1;
    }
    return ensureBuffer(m_back).data();
}

void VideoDisplayWinBase::endFrame(bool publish)
{
    if (publish) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_picture->release(); // the written frame is newer than any pending picture
        m_front = m_back;
        m_frameBuffer = m_buffers[m_front].data();
        m_frameWidth = m_width;
        m_frameHeight = m_height;
        ++m_frameCount;
    }
    m_formatMutex.unlock();
    if (publish) {
        onNewFrame();
    }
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
