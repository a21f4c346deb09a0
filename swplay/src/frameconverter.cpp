#include "frameconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace swplay {

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_context);
}

bool FrameConverter::convert(const AVFrame* frame, uint8_t* dst, int width, int height)
{
    if (frame == nullptr || dst == nullptr || frame->width <= 0 || frame->height <= 0) {
        return false;
    }
    if (width < frame->width * kPointUpscale || height < frame->height * kPointUpscale) {
        return scale(frame, dst, width, height);
    }
    m_small.resize(size_t(frame->width) * size_t(frame->height) * 4);
    if (!scale(frame, m_small.data(), frame->width, frame->height)) {
        return false;
    }
    enlarge(m_small.data(), frame->width, frame->height, dst, width, height);
    return true;
}

bool FrameConverter::scale(const AVFrame* frame, uint8_t* dst, int width, int height)
{
    const bool sameSize = frame->width == width && frame->height == height;
    m_context = sws_getCachedContext(m_context, frame->width, frame->height, AVPixelFormat(frame->format),
                                     width, height, AV_PIX_FMT_BGRA, sameSize ? SWS_POINT : SWS_FAST_BILINEAR,
                                     nullptr, nullptr, nullptr);
    if (m_context == nullptr) {
        return false;
    }
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    return sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, planes, strides) == height;
}

void FrameConverter::enlarge(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int width,
                             int height)
{
    // Each target pixel takes the source pixel under its centre.
    m_columns.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
        m_columns[size_t(x)] = int((int64_t(2 * x + 1) * srcWidth) / (int64_t(2) * width));
    }
    const size_t rowBytes = size_t(width) * 4;
    int previous = -1;
    for (int y = 0; y < height; ++y) {
        const int sy = int((int64_t(2 * y + 1) * srcHeight) / (int64_t(2) * height));
        uint8_t* out = dst + size_t(y) * rowBytes;
        if (sy == previous) {
            std::memcpy(out, out - rowBytes, rowBytes);
            continue;
        }
        previous = sy;
        const uint8_t* in = src + size_t(sy) * size_t(srcWidth) * 4;
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + size_t(x) * 4, in + size_t(m_columns[size_t(x)]) * 4, 4);
        }
    }
}

} // namespace swplay
