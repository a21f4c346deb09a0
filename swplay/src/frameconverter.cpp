#include "frameconverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace swplay {
namespace {

// Whether target is larger than side, or smaller by at most kNearShrink of it.
bool notMuchSmaller(int side, int target)
{
    // With side 320 the limit is 320 x 15/16 = 300: a target of 300 passes, 299 does not. There is
    // no upper limit.
    return target >= side * (1.0 - FrameConverter::kNearShrink);
}

// The borrowed pixels of a wrapping buffer belong to the caller: nothing to free.
void keepPixels(void*, uint8_t*) {}

} // namespace

// m_scaled starts as an empty frame without pixels; scalePlanes() gives it buffers when first
// needed and checks for a failed allocation.
FrameConverter::FrameConverter() : m_scaled(av_frame_alloc()) {}

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_toBgra);
    sws_freeContext(m_planes);
    av_frame_free(&m_scaled);
}

bool FrameConverter::convert(const AVFrame* frame, uint8_t* dst, int width, int height)
{
    return convert(frame, dst, width * 4, width, height);
}

bool FrameConverter::convert(const AVFrame* frame, uint8_t* dst, int stride, int width, int height)
{
    if (frame == nullptr || dst == nullptr || frame->width <= 0 || frame->height <= 0 || width <= 0 ||
        height <= 0 || stride < width * 4) {
        return false;
    }
    const bool enlarged = width >= frame->width * kPointUpscale && height >= frame->height * kPointUpscale;
    const bool sameSize = frame->width == width && frame->height == height;
    const bool small = frame->width <= kSmallSide && frame->height <= kSmallSide;
    const bool picked = small && notMuchSmaller(frame->width, width) && notMuchSmaller(frame->height, height);
    if (!sameSize && (enlarged || picked)) {
        // Scratch for the length of this call: one per thread that converts, not one per view.
        thread_local std::vector<uint8_t> scratch;
        const int smallStride = rowBytes(frame->width);
        scratch.resize(size_t(smallStride) * size_t(frame->height));
        if (!toBgra(frame, scratch.data(), smallStride, frame->width, frame->height)) {
            return false;
        }
        pick(scratch.data(), smallStride, frame->width, frame->height, dst, stride, width, height);
        return true;
    }
    const AVFrame* source = frame;
    if (!sameSize && scalePlanes(frame, width, height)) {
        source = m_scaled;
    }
    return toBgraAt(source, dst, stride, width, height);
}

bool FrameConverter::toBgraAt(const AVFrame* frame, uint8_t* dst, int stride, int width, int height)
{
    const int padded = rowBytes(width);
    if (stride == padded) {
        return toBgra(frame, dst, stride, width, height);
    }
    // Converted with room to spare, then the rows copied.
    m_rows.resize(size_t(padded) * size_t(height));
    if (!toBgra(frame, m_rows.data(), padded, width, height)) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(dst + size_t(y) * size_t(stride), m_rows.data() + size_t(y) * size_t(padded),
                    size_t(width) * 4);
    }
    return true;
}

void FrameConverter::setThreads(int threads)
{
    // The count is part of Shape, so a changed value makes contextFor() rebuild each context at
    // its next use.
    m_threads = std::clamp(threads, 1, kMaxThreads);
}

bool FrameConverter::Shape::operator==(const Shape& other) const
{
    return srcWidth == other.srcWidth && srcHeight == other.srcHeight && srcFormat == other.srcFormat &&
           width == other.width && height == other.height && format == other.format && flags == other.flags &&
           threads == other.threads;
}

// The returned context still belongs to the member passed as context; callers must not free it.
SwsContext* FrameConverter::contextFor(SwsContext*& context, Shape& made, const Shape& shape)
{
    if (context != nullptr && made == shape) {
        return context;
    }
    // The old context is freed and made is blanked before building, so a refused shape leaves null
    // behind and is tried afresh on the next call.
    sws_freeContext(context);
    made = Shape{};
    context = sws_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    // The context is filled through options because the thread count has to be known before
    // sws_init_context() sets up its workers.
    const bool set = av_opt_set_int(context, "srcw", shape.srcWidth, 0) >= 0 &&
                     av_opt_set_int(context, "srch", shape.srcHeight, 0) >= 0 &&
                     av_opt_set_int(context, "src_format", shape.srcFormat, 0) >= 0 &&
                     av_opt_set_int(context, "dstw", shape.width, 0) >= 0 &&
                     av_opt_set_int(context, "dsth", shape.height, 0) >= 0 &&
                     av_opt_set_int(context, "dst_format", shape.format, 0) >= 0 &&
                     av_opt_set_int(context, "sws_flags", shape.flags, 0) >= 0 &&
                     av_opt_set_int(context, "threads", shape.threads, 0) >= 0;
    if (!set || sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        context = nullptr;
        return nullptr;
    }
    made = shape;
    return context;
}

bool FrameConverter::scaleInto(SwsContext* context, const AVFrame* frame, uint8_t* const planes[4],
                               const int strides[4], int width, int height, int format)
{
    // libswscale splits the work over its threads only for whole frames given as reference-counted
    // pictures: the target planes are wrapped, without copying, in a buffer that frees nothing.
    AVFrame* target = av_frame_alloc();
    if (target == nullptr) {
        return false;
    }
    target->width = width;
    target->height = height;
    target->format = format;
    for (int i = 0; i < 4; ++i) {
        target->data[i] = planes[i];
        target->linesize[i] = strides[i];
    }
    // A frame counts as reference-counted once buf[0] is set. Without it sws_scale_frame() would
    // allocate a picture of its own and the caller's planes would stay unwritten, so a failed wrap
    // ends the call.
    target->buf[0] = av_buffer_create(planes[0], size_t(strides[0]) * size_t(height), keepPixels, nullptr, 0);
    const bool done = target->buf[0] != nullptr && sws_scale_frame(context, target, frame) >= 0;
    // Frees the frame and its wrapping buffer; keepPixels() leaves the pixels in place.
    av_frame_free(&target);
    return done;
}

int FrameConverter::rowBytes(int width)
{
    return (width + kBlockPixels - 1) / kBlockPixels * kBlockPixels * 4;
}

bool FrameConverter::toBgra(const AVFrame* frame, uint8_t* dst, int stride, int width, int height)
{
    const bool sameSize = frame->width == width && frame->height == height;
    const Shape shape{frame->width,
                      frame->height,
                      frame->format,
                      width,
                      height,
                      AV_PIX_FMT_BGRA,
                      sameSize ? SWS_POINT : SWS_FAST_BILINEAR,
                      m_threads};
    SwsContext* context = contextFor(m_toBgra, m_toBgraShape, shape);
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return context != nullptr && scaleInto(context, frame, planes, strides, width, height, AV_PIX_FMT_BGRA);
}

bool FrameConverter::scalePlanes(const AVFrame* frame, int width, int height)
{
    const auto format = AVPixelFormat(frame->format);
    if (m_scaled == nullptr || sws_isSupportedOutput(format) == 0) {
        return false;
    }
    // The buffers are reused while size and format match. av_frame_unref() resets the fields, so
    // they are set after it and before av_frame_get_buffer(), which reads them.
    if (m_scaled->width != width || m_scaled->height != height || m_scaled->format != frame->format) {
        av_frame_unref(m_scaled);
        m_scaled->width = width;
        m_scaled->height = height;
        m_scaled->format = frame->format;
        if (av_frame_get_buffer(m_scaled, 0) < 0) {
            // Clearing the fields makes the next call see a mismatch and allocate again instead of
            // using a frame without pixels.
            av_frame_unref(m_scaled);
            return false;
        }
    }
    const Shape shape{frame->width, frame->height, frame->format,     width,
                      height,       frame->format, SWS_FAST_BILINEAR, m_threads};
    // This step has a context apart from toBgra()'s: sharing one would rebuild it twice for each
    // picture, as the two shapes differ.
    SwsContext* context = contextFor(m_planes, m_planesShape, shape);
    return context != nullptr &&
           scaleInto(context, frame, m_scaled->data, m_scaled->linesize, width, height, frame->format);
}

void FrameConverter::pick(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst,
                          int dstStride, int width, int height)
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
    const size_t rowSize = size_t(width) * 4;
    int previous = -1;
    const uint8_t* previousRow = nullptr;
    for (int y = 0; y < height; ++y) {
        const int sy = int((int64_t(2 * y + 1) * srcHeight) / (int64_t(2) * height));
        uint8_t* out = dst + size_t(y) * size_t(dstStride);
        if (sy == previous) {
            std::memcpy(out, previousRow, rowSize);
            continue;
        }
        previous = sy;
        previousRow = out;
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
