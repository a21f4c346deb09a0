#include "devices/h264encoder.h"

#include <QLoggingCategory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

Q_LOGGING_CATEGORY(lcEncoder, "kavio.devices.encoder")

namespace {
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromLatin1(text);
}
} // namespace

H264Encoder::H264Encoder() = default;

H264Encoder::~H264Encoder()
{
    close();
}

bool H264Encoder::open(int width, int height, int bitrateKbps, int fps)
{
    close();
    width = qMax(16, width & ~1);
    height = qMax(16, height & ~1);
    fps = qBound(1, fps, 120);
    bitrateKbps = qBound(32, bitrateKbps, 100000);

    // x264 reports every stream's statistics on close; warnings and errors are enough here.
    av_log_set_level(AV_LOG_WARNING);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        qCWarning(lcEncoder) << "libx264 encoder not available";
        return false;
    }
    m_context = avcodec_alloc_context3(codec);
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->time_base = AVRational{1, fps};
    m_context->framerate = AVRational{fps, 1};
    m_context->bit_rate = int64_t(bitrateKbps) * 1000;
    m_context->rc_max_rate = m_context->bit_rate;
    m_context->rc_buffer_size = int(m_context->bit_rate / fps * 2);
    m_context->gop_size = fps * 10;
    m_context->max_b_frames = 0;
    // Sliced threads keep the one-frame-in, one-packet-out property; only large frames profit.
    m_context->thread_count = width * height >= 480 * 848 ? 4 : 1;
    m_context->thread_type = FF_THREAD_SLICE;
    av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(m_context->priv_data, "forced-idr", "1", 0);
    av_opt_set(m_context->priv_data, "x264-params", "repeat-headers=1:annexb=1", 0);

    const int result = avcodec_open2(m_context, codec, nullptr);
    if (result < 0) {
        qCWarning(lcEncoder) << "cannot open libx264 at" << width << "x" << height << ":" << avError(result);
        close();
        return false;
    }
    m_frame = av_frame_alloc();
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        qCWarning(lcEncoder) << "cannot allocate a frame of" << width << "x" << height;
        close();
        return false;
    }
    m_packet = av_packet_alloc();
    m_size = QSize(width, height);
    m_pts = 0;
    return true;
}

void H264Encoder::close()
{
    if (m_context)
        avcodec_free_context(&m_context);
    if (m_frame)
        av_frame_free(&m_frame);
    if (m_packet)
        av_packet_free(&m_packet);
    if (m_scaler) {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    m_size = QSize();
}

bool H264Encoder::encode(const QImage& frame, bool keyFrame, std::vector<Packet>& out)
{
    if (!m_context || frame.isNull())
        return false;
    const QImage source = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                              ? frame
                              : frame.convertToFormat(QImage::Format_RGB32);
    // QImage's 32-bit formats hold 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
    const AVPixelFormat sourceFormat =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    m_scaler =
        sws_getCachedContext(m_scaler, source.width(), source.height(), sourceFormat, m_size.width(),
                             m_size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        qCWarning(lcEncoder) << "no scaler from" << source.size() << "to" << m_size;
        return false;
    }
    if (av_frame_make_writable(m_frame) < 0)
        return false;
    const uint8_t* sourcePlanes[1] = {source.constBits()};
    const int sourceStrides[1] = {int(source.bytesPerLine())};
    sws_scale(m_scaler, sourcePlanes, sourceStrides, 0, source.height(), m_frame->data, m_frame->linesize);

    m_frame->pts = m_pts++;
    m_frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_frame->key_frame = keyFrame ? 1 : 0;
    const int result = avcodec_send_frame(m_context, m_frame);
    if (result < 0) {
        qCWarning(lcEncoder) << "encoding failed:" << avError(result);
        return false;
    }
    return drain(out);
}

bool H264Encoder::drain(std::vector<Packet>& out)
{
    for (;;) {
        const int result = avcodec_receive_packet(m_context, m_packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            qCWarning(lcEncoder) << "receiving a packet failed:" << avError(result);
            return false;
        }
        Packet packet;
        packet.data = QByteArray(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
        packet.keyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(packet));
        av_packet_unref(m_packet);
    }
}
