#include "frameconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace swplay {
namespace {

// Whether target is larger than side, or smaller by at most kNearShrink of it.
bool notMuchSmaller(int side, int target)
{
    return target >= side * (1.0 - FrameConverter::kNearShrink);
}

} // namespace

FrameConverter::FrameConverter() : m_scaled(av_frame_alloc()) {}

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_toBgra);
    sws_freeContext(m_planes);
    av_frame_free(&m_scaled);
}

bool FrameConverter::convert(const AVFrame* frame, uint8_t* dst, int width, int height)
{
    if (frame == nullptr || dst == nullptr || frame->width <= 0 || frame->height <= 0) {
        return false;
    }
    const bool enlarged = width >= frame->width * kPointUpscale && height >= frame->height * kPointUpscale;
    const bool sameSize = frame->width == width && frame->height == height;
    const bool small = frame->width <= kSmallSide && frame->height <= kSmallSide;
    const bool picked = small && notMuchSmaller(frame->width, width) && notMuchSmaller(frame->height, height);
    if (!sameSize && (enlarged || picked)) {
        const int stride = paddedStride(frame->width);
        m_small.resize(size_t(stride) * size_t(frame->height));
        if (!toBgra(frame, m_small.data(), stride, frame->width, frame->height)) {
            return false;
        }
        pick(m_small.data(), stride, frame->width, frame->height, dst, width, height);
        return true;
    }
    const AVFrame* source = frame;
    if (!sameSize && scalePlanes(frame, width, height)) {
        source = m_scaled;
    }
    const int stride = width * 4;
    if (stride == paddedStride(width)) {
        return toBgra(source, dst, stride, width, height);
    }
    // libswscale's fast paths write whole blocks of pixels, past the end of a row of another width:
    // convert with room to spare, then copy the rows.
    const int padded = paddedStride(width);
    m_rows.resize(size_t(padded) * size_t(height));
    if (!toBgra(source, m_rows.data(), padded, width, height)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(dst + size_t(y) * size_t(stride), m_rows.data() + size_t(y) * size_t(padded),
                    size_t(stride));
    }
    return true;
}

int FrameConverter::paddedStride(int width)
{
    return (width + kBlockPixels - 1) / kBlockPixels * kBlockPixels * 4;
}

bool FrameConverter::toBgra(const AVFrame* frame, uint8_t* dst, int stride, int width, int height)
{
    const bool sameSize = frame->width == width && frame->height == height;
    m_toBgra = sws_getCachedContext(m_toBgra, frame->width, frame->height, AVPixelFormat(frame->format),
                                    width, height, AV_PIX_FMT_BGRA, sameSize ? SWS_POINT : SWS_FAST_BILINEAR,
                                    nullptr, nullptr, nullptr);
    if (m_toBgra == nullptr) {
        return false;
    }
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    return sws_scale(m_toBgra, frame->data, frame->linesize, 0, frame->height, planes, strides) == height;
}

bool FrameConverter::scalePlanes(const AVFrame* frame, int width, int height)
{
    const auto format = AVPixelFormat(frame->format);
    if (m_scaled == nullptr || sws_isSupportedOutput(format) == 0) {
        return false;
    }
    if (m_scaled->width != width || m_scaled->height != height || m_scaled->format != frame->format) {
        av_frame_unref(m_scaled);
        m_scaled->width = width;
        m_scaled->height = height;
        m_scaled->format = frame->format;
        if (av_frame_get_buffer(m_scaled, 0) < 0) {
            av_frame_unref(m_scaled);
            return false;
        }
    }
    m_planes = sws_getCachedContext(m_planes, frame->width, frame->height, format, width, height, format,
                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    return m_planes != nullptr && sws_scale(m_planes, frame->data, frame->linesize, 0, frame->height,
                                            m_scaled->data, m_scaled->linesize) == height;
}

void FrameConverter::pick(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
                          int width, int height)
{
    // The source column of each target column, grouped into runs of columns whose sources follow
    // one another: near the picture's size a row is a few runs, each copied in one go.
    m_columns.resize(size_t(width));
    m_runs.clear();
    for (int x = 0; x < width; ++x) {
        const int column = int((int64_t(2 * x + 1) * srcWidth) / (int64_t(2) * width));
        m_columns[size_t(x)] = column;
        if (!m_runs.empty() && m_runs.back().source + m_runs.back().length == column) {
            ++m_runs.back().length;
        } else {
            m_runs.push_back(Run{x, column, 1});
        }
    }
    const bool byRuns = m_runs.size() * 4 <= size_t(width);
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
        const uint8_t* in = src + size_t(sy) * size_t(srcStride);
        if (byRuns) {
            for (const Run& run : m_runs) {
                std::memcpy(out + size_t(run.target) * 4, in + size_t(run.source) * 4,
                            size_t(run.length) * 4);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + size_t(x) * 4, in + size_t(m_columns[size_t(x)]) * 4, 4);
        }
    }
}

} // namespace swplay
