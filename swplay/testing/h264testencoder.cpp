#include "h264testencoder.h"

#include "testpattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <cstring>

namespace swtesting {

H264TestEncoder::H264TestEncoder(int width, int height, int fps, int bitrateKbps)
{
    if (av_log_get_level() > AV_LOG_ERROR) {
        av_log_set_level(AV_LOG_ERROR); // x264's per-encoder summaries would drown test output
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        return;
    }
    m_context = avcodec_alloc_context3(codec);
    m_context->width = width;
    m_context->height = height;
    m_context->time_base = AVRational{1, fps};
    m_context->framerate = AVRational{fps, 1};
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->bit_rate = int64_t(bitrateKbps) * 1000;
    m_context->gop_size = 600;
    m_context->max_b_frames = 0;
    // As the devices: a large picture is coded in 4 slices by 4 threads, a small one on one thread.
    m_context->thread_count = width * height >= 480 * 848 ? 4 : 1;
    m_context->thread_type = FF_THREAD_SLICE;
    av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(m_context->priv_data, "x264-params", "repeat-headers=1", 0);
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        avcodec_free_context(&m_context);
        return;
    }
    m_frame = av_frame_alloc();
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    av_frame_get_buffer(m_frame, 0);
    m_packet = av_packet_alloc();
}

H264TestEncoder::~H264TestEncoder()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

std::vector<uint8_t> H264TestEncoder::encode(const TestPattern& picture, bool forceKey, bool* keyFrame)
{
    std::vector<uint8_t> out;
    // The encoder may still hold a reference to the last picture's data; av_frame_make_writable()
    // then gives the frame a buffer of its own, so the copy below does not overwrite it.
    if (m_context == nullptr || picture.width() != m_context->width ||
        picture.height() != m_context->height || av_frame_make_writable(m_frame) < 0) {
        return out;
    }
    const uint8_t* planes[3] = {picture.y(), picture.u(), picture.v()};
    for (int p = 0; p < 3; ++p) {
        const int w = p == 0 ? picture.width() : picture.width() / 2;
        const int h = p == 0 ? picture.height() : picture.height() / 2;
        for (int row = 0; row < h; ++row) {
            // Copied row by row because linesize can be larger than the picture's width, while the
            // source rows are packed.
            std::memcpy(m_frame->data[p] + row * m_frame->linesize[p], planes[p] + row * w, size_t(w));
        }
    }
    m_frame->pts = m_pts++;
    m_frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(m_context, m_frame) < 0) {
        return out;
    }
    while (avcodec_receive_packet(m_context, m_packet) == 0) {
        out.insert(out.end(), m_packet->data, m_packet->data + m_packet->size);
        if (keyFrame != nullptr) {
            *keyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        }
        av_packet_unref(m_packet);
    }
    return out;
}

} // namespace swtesting
