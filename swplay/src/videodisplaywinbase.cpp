#include "swplay/videodisplaywinbase.h"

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
    for (std::vector<uint8_t>& buffer : m_buffers) {
        buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    }
    return 0;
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
    const int back = m_front == 0 ? 1 : 0;
    return m_buffers[back].data();
}

void VideoDisplayWinBase::endFrame(bool publish)
{
    if (publish) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_front = m_front == 0 ? 1 : 0;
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
