#include "swplay/videodisplaywinbase.h"

#include "frameconverter.h"
#include "latestpicture.h"

#include <algorithm>

namespace {
constexpr int kMaxSide = 8192;
}

VideoDisplayWinBase::Target::Target() : converter(std::make_unique<swplay::FrameConverter>()) {}

VideoDisplayWinBase::Target::~Target() = default;

VideoDisplayWinBase::VideoDisplayWinBase() : m_picture(std::make_unique<swplay::LatestPicture>())
{
    m_paint.paddedRows = true;
}

VideoDisplayWinBase::~VideoDisplayWinBase() = default;

int VideoDisplayWinBase::setDstFormat(int format, int width, int height, int rotate)
{
    (void)rotate;
    if ((format != -1 && format != 0) || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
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
    m_paintBuffer = nullptr;
    m_paintWidth = 0;
    m_paintHeight = 0;
    m_paintStride = 0;
    m_picture->release();
    for (Target* target : {&m_full, &m_paint}) {
        target->current = false;
        target->readSincePublished = false;
        std::vector<uint8_t>().swap(target->buffer);
    }
    return 0;
}

// Only records the size for the next paint conversion. Values are clamped, so 0 becomes 1 and 9000
// becomes 8192.
void VideoDisplayWinBase::setPaintSize(int width, int height)
{
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    std::lock_guard<std::mutex> lock(m_lock);
    if (width != m_paintRequestWidth || height != m_paintRequestHeight) {
        m_paintRequestWidth = width;
        m_paintRequestHeight = height;
        m_paint.current = false;
    }
}

void VideoDisplayWinBase::setConversionThreads(int threads)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_full.converter->setThreads(threads);
    m_paint.converter->setThreads(threads);
}

// The calling thread must release m_lock itself, and soon, since presentPicture() waits for it.
// The mutex is not recursive: calling another method that takes it in between would deadlock.
void VideoDisplayWinBase::lockFrameBuffer()
{
    m_lock.lock();
    convertFull();
    m_full.readSincePublished = true;
}

void VideoDisplayWinBase::lockPaintBuffer()
{
    m_lock.lock();
    convertPaint();
    m_paint.readSincePublished = true;
}

uint64_t VideoDisplayWinBase::framesPublished()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frameCount;
}

void VideoDisplayWinBase::lockFrameBufferForCopy()
{
    m_lock.lock();
    convertFull();
}

bool VideoDisplayWinBase::convertInto(Target& target, int width, int height, uint8_t*& buffer,
                                      int& bufferWidth, int& bufferHeight)
{
    if (target.current || m_picture->empty() || width == 0) {
        return false;
    }
    // Converting in place is safe: readers only look at a buffer under this lock.
    target.current = true;
    const int stride = target.paddedRows ? swplay::FrameConverter::rowBytes(width) : width * 4;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (target.buffer.size() != size || target.stride != stride) {
        buffer = nullptr;
        bufferWidth = 0;
        bufferHeight = 0;
        target.buffer.assign(size, 0);
        target.stride = stride;
    }
    // An unconvertible picture is dropped; the previous frame, if still the same size, stays current.
    if (!m_picture->convertInto(*target.converter, target.buffer.data(), stride, width, height)) {
        return false;
    }
    buffer = target.buffer.data();
    bufferWidth = width;
    bufferHeight = height;
    return true;
}

void VideoDisplayWinBase::convertFull()
{
    convertInto(m_full, m_width, m_height, m_frameBuffer, m_frameWidth, m_frameHeight);
}

void VideoDisplayWinBase::convertPaint()
{
    if (m_width != 0) {
        convertInto(m_paint, m_paintRequestWidth, m_paintRequestHeight, m_paintBuffer, m_paintWidth,
                    m_paintHeight);
        m_paintStride = m_paintBuffer != nullptr ? m_paint.stride : 0;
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
        m_full.current = false;
        m_paint.current = false;
        // Someone is painting this display: convert here, on the decoder thread, so the reader
        // finds the frame ready instead of converting it on its own (GUI) thread.
        if (m_paint.readSincePublished) {
            convertPaint();
            // Cleared after use: a reader has to come back after this picture for the next one to
            // be converted in advance.
            m_paint.readSincePublished = false;
        }
        if (m_full.readSincePublished) {
            convertFull();
            m_full.readSincePublished = false;
        }
    }
    // Called with the lock released, so an override can lock a buffer without deadlocking.
    onNewFrame();
}
