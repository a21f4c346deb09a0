/*
 * Wraps a libavcodec H.264 decoder that turns one access unit into at most one RGB image. The
 * constructor opens the codec and allocates one frame and one packet, which each decode() call
 * reuses and the destructor frees.
 */
#include "h264testdecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

H264TestDecoder::H264TestDecoder()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    m_context = avcodec_alloc_context3(codec);
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Frame threading would hold pictures back by several packets; one thread keeps each picture
    // with its own packet.
    m_context->thread_count = 1;
    avcodec_open2(m_context, codec, nullptr);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

H264TestDecoder::~H264TestDecoder()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

QImage H264TestDecoder::decode(const QByteArray& accessUnit)
{
    // The packet only borrows the caller's bytes; the cast is needed because its data pointer is
    // not const.
    m_packet->data = reinterpret_cast<uint8_t*>(const_cast<char*>(accessUnit.constData()));
    m_packet->size = accessUnit.size();
    if (avcodec_send_packet(m_context, m_packet) < 0) {
        ++m_errors;
        return {};
    }
    const int result = avcodec_receive_frame(m_context, m_frame);
    if (result < 0) {
        // EAGAIN means the decoder wants more input before it gives a picture, so it does not
        // count as an error.
        if (result != AVERROR(EAGAIN))
            ++m_errors;
        return {};
    }
    QImage image(m_frame->width, m_frame->height, QImage::Format_RGB32);
    SwsContext* scaler =
        sws_getContext(m_frame->width, m_frame->height, AVPixelFormat(m_frame->format), m_frame->width,
                       m_frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* planes[1] = {image.bits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
    sws_freeContext(scaler);
    av_frame_unref(m_frame);
    return image;
}
