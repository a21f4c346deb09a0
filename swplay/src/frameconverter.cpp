#include "frameconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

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
    const bool sameSize = frame->width == width && frame->height == height;
    const bool largeUpscale =
        width >= frame->width * kPointUpscale && height >= frame->height * kPointUpscale;
    const int flags = sameSize || largeUpscale ? SWS_POINT : SWS_FAST_BILINEAR;
    m_context = sws_getCachedContext(m_context, frame->width, frame->height, AVPixelFormat(frame->format),
                                     width, height, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (m_context == nullptr) {
        return false;
    }
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    return sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, planes, strides) == height;
}

} // namespace swplay
