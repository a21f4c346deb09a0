#include "h264decoder.h"

#include "logger.h"
#include "zeropages.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <mutex>

namespace swplay {
namespace {

// libavcodec's own messages (one per damaged macroblock row on a broken stream) go to the
// library log as debug lines instead of standard error.
void forwardAvLog(void* object, int level, const char* format, va_list args)
{
    // A custom callback receives messages of every level, so it filters by itself; higher numbers
    // are more verbose.
    if (level > av_log_get_level()) {
        return;
    }
    (void)object;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    size_t n = std::char_traits<char>::length(line);
    while (n > 0 && line[n - 1] == '\n') {
        line[--n] = '\0';
    }
    SWLOG_DEBUG("libav: %s", line);
}

void installAvLog()
{
    static std::once_flag once;
    // The level and callback are global to libavutil, so the first decoder sets them for the whole
    // process.
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(forwardAvLog);
    });
}

// FFmpeg 6.1 moved the key-frame mark from its own field into the frame's flags.
bool isKeyFrame(const AVFrame& frame)
{
#ifdef AV_FRAME_FLAG_KEY
    return (frame.flags & AV_FRAME_FLAG_KEY) != 0;
#else
    return frame.key_frame != 0;
#endif
}

} // namespace

H264Decoder::H264Decoder()
{
    installAvLog();
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_packet == nullptr || m_frame == nullptr) {
        SWLOG_ERROR("out of memory for the H.264 decoder");
    }
}

H264Decoder::~H264Decoder()
{
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
}

AVCodecContext* H264Decoder::openContext(int threads)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (codec == nullptr) {
        SWLOG_ERROR("no H.264 decoder in libavcodec");
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
        SWLOG_ERROR("out of memory for the H.264 decoder");
        return nullptr;
    }
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context->thread_count = threads;
    context->thread_type = threads > 1 ? FF_THREAD_SLICE : 0;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        SWLOG_ERROR("cannot open the H.264 decoder with %d threads", threads);
        avcodec_free_context(&context);
        return nullptr;
    }
    // The decoder's private context is zeroed when allocated, and most of it (the film-grain tables,
    // about 0.7 MB) is never written on the streams the devices send: its zero pages go back to the
    // system, which halves what a tile's decoder holds. No other thread uses the context yet.
    releaseZeroPages(context->priv_data);
    return context;
}

H264Decoder::Result H264Decoder::decode(const uint8_t* data, size_t size)
{
    if (!valid() || size == 0 || size > INT32_MAX) {
        return Result::Error;
    }
    if (m_context == nullptr) {
        m_context = openContext(1);
        m_threads = 1;
        if (m_context == nullptr) {
            return Result::Error;
        }
    }
    const Result result = send(data, size);
    if (result == Result::Frame && m_threads == 1 && !m_damaged && isKeyFrame(*m_frame) &&
        int64_t(m_frame->width) * m_frame->height >= kThreadedPixels) {
        moveToThreads(data, size);
    }
    return result;
}

H264Decoder::Result H264Decoder::send(const uint8_t* data, size_t size)
{
    // The packet borrows the caller's bytes; libavcodec copies what it keeps (no refcounted buffer).
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = static_cast<int>(size);
    int r = avcodec_send_packet(m_context, m_packet);
    if (r == AVERROR(EAGAIN)) {
        // A picture is still waiting (never with low delay and no frame threads): take it, then resend.
        av_frame_unref(m_frame);
        avcodec_receive_frame(m_context, m_frame);
        r = avcodec_send_packet(m_context, m_packet);
    }
    m_packet->data = nullptr;
    m_packet->size = 0;
    const bool sendFailed = r < 0;
    // Tried even after a failed send, as a picture may still come out; it is then marked damaged.
    // The call clears m_frame first, so without a new picture the old one is gone.
    r = avcodec_receive_frame(m_context, m_frame);
    if (r == 0) {
        m_damaged =
            sendFailed || m_frame->decode_error_flags != 0 || (m_frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
        return Result::Frame;
    }
    if (sendFailed || (r != AVERROR(EAGAIN) && r != AVERROR_EOF)) {
        return Result::Error;
    }
    return Result::NoFrame;
}

void H264Decoder::moveToThreads(const uint8_t* data, size_t size)
{
    AVCodecContext* threaded = openContext(kSliceThreads);
    if (threaded == nullptr) {
        return;
    }
    // The key frame's picture stays in m_frame (its own reference) while the new context repeats it.
    AVCodecContext* single = m_context;
    AVFrame* shown = m_frame;
    m_frame = av_frame_alloc();
    m_context = threaded;
    // send() works on the members, so they are swapped before it and put back if the repeat fails.
    // m_threads then stays 1, and the next large key frame tries again.
    if (m_frame == nullptr || send(data, size) != Result::Frame || m_damaged) {
        SWLOG_WARN("the key frame did not decode again on %d threads; staying on one", kSliceThreads);
        avcodec_free_context(&m_context);
        av_frame_free(&m_frame);
        m_context = single;
        m_frame = shown;
        m_damaged = false;
        return;
    }
    avcodec_free_context(&single);
    av_frame_free(&shown);
    m_threads = kSliceThreads;
}

void H264Decoder::flush()
{
    if (m_context != nullptr) {
        avcodec_flush_buffers(m_context);
    }
}

void H264Decoder::release()
{
    avcodec_free_context(&m_context);
    m_threads = 1;
    m_damaged = false;
    if (m_frame != nullptr) {
        av_frame_unref(m_frame);
    }
}

} // namespace swplay
