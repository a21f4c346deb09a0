/*
 * Converts 32-bit screen images to planar YUV, feeds them to libx264 and collects the packets.
 * open() must succeed first; encode() then runs convert(), which refreshes the changed rows of a
 * held picture, send(), which submits it, and drain(), which copies the packets out. The converted
 * planes outlive each call: that is why damage can limit the work and why encodeAgain() can go
 * straight to send(). m_convertedSize guards this state and is empty whenever the planes cannot
 * serve as a base for the next frame.
 */
#include "devices/h264encoder.h"

#include "devices/devicelog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
// Rows y and y + 1 of BGRA words (QImage's 32-bit formats on little-endian machines) to 4:2:0
// planar YUV, BT.601 limited range (what decoders assume for an untagged stream). Width even.
void bgraRowsToI420(const uint8_t* bgra, int stride, int width, int y, AVFrame* frame)
{
    // Row y + 1 is read as well, so y must be even and the height passed by the caller too.
    const auto* row0 = reinterpret_cast<const uint32_t*>(bgra + size_t(y) * size_t(stride));
    const auto* row1 = reinterpret_cast<const uint32_t*>(bgra + size_t(y + 1) * size_t(stride));
    uint8_t* luma0 = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
    uint8_t* luma1 = luma0 + frame->linesize[0];
    for (int x = 0; x < width; ++x) {
        const uint32_t a = row0[x];
        const uint32_t b = row1[x];
        // The weights add up to 220, which maps 0-255 to 16-235: white gives (220 * 255 + 128) >>
        // 8 = 219, plus 16 is 235; black gives 16. Alpha is ignored.
        luma0[x] =
            uint8_t(((66 * ((a >> 16) & 255) + 129 * ((a >> 8) & 255) + 25 * (a & 255) + 128) >> 8) + 16);
        luma1[x] =
            uint8_t(((66 * ((b >> 16) & 255) + 129 * ((b >> 8) & 255) + 25 * (b & 255) + 128) >> 8) + 16);
    }
    uint8_t* cb = frame->data[1] + size_t(y / 2) * size_t(frame->linesize[1]);
    uint8_t* cr = frame->data[2] + size_t(y / 2) * size_t(frame->linesize[2]);
    // One chroma sample covers a block of 2 x 2 pixels, taken from both rows.
    for (int x = 0; x < width / 2; ++x) {
        const uint32_t p0 = row0[2 * x];
        const uint32_t p1 = row0[2 * x + 1];
        const uint32_t p2 = row1[2 * x];
        const uint32_t p3 = row1[2 * x + 1];
        const int r = int(((p0 >> 16) & 255) + ((p1 >> 16) & 255) + ((p2 >> 16) & 255) + ((p3 >> 16) & 255));
        const int g = int(((p0 >> 8) & 255) + ((p1 >> 8) & 255) + ((p2 >> 8) & 255) + ((p3 >> 8) & 255));
        const int b = int((p0 & 255) + (p1 & 255) + (p2 & 255) + (p3 & 255));
        // r, g and b are sums of four pixels (up to 1020), so the shift is 10: 8 for the weights
        // and 2 for the mean. Pure blue gives (112 * 1020 + 512) >> 10 = 112, plus 128 is 240;
        // greys come out at 128. Sums can be negative, so the arithmetic must stay signed.
        cb[x] = uint8_t(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
        cr[x] = uint8_t(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
}

// Converts the row pairs of source (width x height, even) that rows touches into frame.
void bgraToI420(const QImage& source, int width, int height, const QRect& rows, AVFrame* frame)
{
    // Rows go in pairs because two share a chroma row: damage of rows 5 to 8 gives first 4 and end
    // 9, so pairs 4, 6 and 8 are converted. An empty damage converts nothing. As height is even,
    // the last pair stays inside the image.
    const int first = qMax(0, rows.top()) & ~1;
    const int end = qMin(height, rows.bottom() + 1);
    for (int y = first; y < end; y += 2)
        bgraRowsToI420(source.constBits(), int(source.bytesPerLine()), width, y, frame);
}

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
    // Also empties m_convertedSize, so the first frame after opening is converted whole, whatever
    // its damage says.
    close();
    width = qMax(16, width & ~1);
    height = qMax(16, height & ~1);
    fps = qBound(1, fps, 120);
    bitrateKbps = qBound(32, bitrateKbps, 100000);

    // x264 reports every stream's statistics on close; warnings and errors are enough here.
    av_log_set_level(AV_LOG_WARNING);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        qCWarning(lcDevices) << "libx264 encoder not available";
        return false;
    }
    m_context = avcodec_alloc_context3(codec);
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame: send() counts frames and the encoder never sees capture times.
    m_context->time_base = AVRational{1, fps};
    m_context->framerate = AVRational{fps, 1};
    m_context->bit_rate = int64_t(bitrateKbps) * 1000;
    m_context->rc_max_rate = m_context->bit_rate;
    // Two frames' worth of bits, which limits how far one frame can overshoot: 4000 kbit/s at 25
    // fps gives 320000 bits.
    m_context->rc_buffer_size = int(m_context->bit_rate / fps * 2);
    // Phone screens are mostly still: without a floor the rate control keeps refining unchanged areas
    // at ever lower quantisers, which costs encoding time and bytes nobody can see.
    m_context->qmin = 18;
    // A key frame at least every ten seconds at the full frame rate; later in time when a still
    // screen sends fewer frames.
    m_context->gop_size = fps * 10;
    m_context->max_b_frames = 0;
    // Sliced threads keep the one-frame-in, one-packet-out property; only large frames profit.
    m_context->thread_count = width * height >= 480 * 848 ? 4 : 1;
    m_context->thread_type = FF_THREAD_SLICE;
    av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(m_context->priv_data, "forced-idr", "1", 0);
    // Adaptive quantisation is what takes a frame's quantiser offset (see encode()).
    av_opt_set(m_context->priv_data, "x264-params", "repeat-headers=1:annexb=1:aq-mode=1", 0);

    const int result = avcodec_open2(m_context, codec, nullptr);
    if (result < 0) {
        qCWarning(lcDevices) << "cannot open libx264 at" << width << "x" << height << ":" << avError(result);
        close();
        return false;
    }
    m_frame = av_frame_alloc();
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        qCWarning(lcDevices) << "cannot allocate a frame of" << width << "x" << height;
        close();
        return false;
    }
    m_packet = av_packet_alloc();
    m_size = QSize(width, height);
    m_pts = 0;
    return true;
}

void H264Encoder::setBitrate(int bitrateKbps)
{
    if (!m_context)
        return;
    // The encoder takes changed rate fields into its running rate control before the next frame, the
    // average before the peak; so that the peak never falls below the average, a rise moves the
    // peak first and the average with the next frame, a fall the other way round.
    const int64_t wanted = int64_t(qBound(32, bitrateKbps, 100000)) * 1000;
    const int fps = qMax(1, m_context->framerate.num / qMax(1, m_context->framerate.den));
    // From 2000 to 4000, the first call lifts the peak to 4000 and the second the average. From
    // 4000 to 1000, the first lowers the average and the second, finding it equal, the peak.
    // Further calls with the same value change nothing, so it can be repeated before every frame.
    if (wanted > m_context->bit_rate) {
        if (m_context->rc_max_rate < wanted)
            m_context->rc_max_rate = wanted;
        else
            m_context->bit_rate = wanted;
    } else if (wanted < m_context->bit_rate) {
        m_context->bit_rate = wanted;
    } else {
        m_context->rc_max_rate = wanted;
    }
    m_context->rc_buffer_size = int(m_context->rc_max_rate / fps * 2);
}

void H264Encoder::close()
{
    // The FFmpeg free functions used here also null the pointer passed to them, so close() can run
    // repeatedly and on a half-opened encoder.
    if (m_context)
        avcodec_free_context(&m_context);
    if (m_frame)
        av_frame_free(&m_frame);
    if (m_packet)
        av_packet_free(&m_packet);
    if (m_screenFrame)
        av_frame_free(&m_screenFrame);
    m_convertedSize = QSize();
    // sws_freeContext() takes the pointer by value, so it has to be nulled by hand.
    if (m_scaler) {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    m_size = QSize();
}

bool H264Encoder::encode(const QImage& frame, const QRect& damage, bool keyFrame, std::vector<Packet>& out,
                         int qpOffset)
{
    if (!m_context || frame.isNull())
        return false;
    // Both formats share one word layout and alpha is not used; anything else is converted to a
    // copy first.
    const QImage source = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                              ? frame
                              : frame.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold a reference to the last picture's buffer. In that case this gives
    // the frame its own copy, including the old contents that rows outside the damage rely on.
    if (av_frame_make_writable(m_frame) < 0)
        return false;
    if (!convert(source, damage))
        return false;
    return send(keyFrame, qBound(0, qpOffset, kMaxQpOffset), out);
}

bool H264Encoder::encodeAgain(std::vector<Packet>& out)
{
    if (!m_context || m_convertedSize.isEmpty())
        return false;
    // m_frame still holds the last converted picture, so only a new timestamp is needed; offset 0
    // drops the coarser quantiser an urgent frame may have had.
    return send(false, 0, out);
}

bool H264Encoder::send(bool keyFrame, int qpOffset, std::vector<Packet>& out)
{
    m_frame->pts = m_pts++;
    m_frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_frame->key_frame = keyFrame ? 1 : 0;
    // Side data stays on the reused frame as well; removing it confines an offset to the one frame
    // it was given for.
    av_frame_remove_side_data(m_frame, AV_FRAME_DATA_REGIONS_OF_INTEREST);
    if (qpOffset > 0) {
        // One region over the whole picture.
        AVFrameSideData* side =
            av_frame_new_side_data(m_frame, AV_FRAME_DATA_REGIONS_OF_INTEREST, sizeof(AVRegionOfInterest));
        if (side) {
            auto* region = reinterpret_cast<AVRegionOfInterest*>(side->data);
            region->self_size = sizeof(AVRegionOfInterest);
            region->top = 0;
            region->left = 0;
            region->bottom = m_size.height();
            region->right = m_size.width();
            // A fraction of the quantiser's range: an offset of 5 becomes 5/25, or 0.2.
            region->qoffset = AVRational{qpOffset, kMaxQpOffset};
        }
    }
    const int result = avcodec_send_frame(m_context, m_frame);
    if (result < 0) {
        qCWarning(lcDevices) << "encoding failed:" << avError(result);
        return false;
    }
    return drain(out);
}

bool H264Encoder::convert(const QImage& source, const QRect& damage)
{
    // An odd last column or row is dropped, since chroma needs whole pairs: 1081 x 1921 is treated
    // as 1080 x 1920.
    const int width = source.width() & ~1;
    const int height = source.height() & ~1;
    if (width < 2 || height < 2)
        return false;
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        qCWarning(lcDevices) << "big-endian frame layout is not supported";
        return false;
    }
    const QSize size(width, height);
    // What this encoder holds is only a base for the damage when it came from a frame of this size.
    QRect rows = m_convertedSize == size ? damage : QRect(0, 0, width, height);
    // Emptied before the work and set only on success, so that after a failure the next frame is
    // converted whole and encodeAgain() refuses.
    m_convertedSize = QSize();
    if (size == m_size) {
        bgraToI420(source, width, height, rows, m_frame);
        m_convertedSize = size;
        return true;
    }
    // Smaller levels: convert at the screen's size, then scale the planes.
    if (!m_screenFrame || m_screenFrame->width != width || m_screenFrame->height != height) {
        // A newly allocated frame holds no picture, so damage alone would leave the rest of it
        // undefined.
        rows = QRect(0, 0, width, height);
        av_frame_free(&m_screenFrame);
        m_screenFrame = av_frame_alloc();
        m_screenFrame->format = AV_PIX_FMT_YUV420P;
        m_screenFrame->width = width;
        m_screenFrame->height = height;
        if (av_frame_get_buffer(m_screenFrame, 0) < 0) {
            av_frame_free(&m_screenFrame);
            return false;
        }
    }
    bgraToI420(source, width, height, rows, m_screenFrame);
    // Returns the same context while the sizes stay the same and replaces it when they change.
    m_scaler =
        sws_getCachedContext(m_scaler, width, height, AV_PIX_FMT_YUV420P, m_size.width(), m_size.height(),
                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        qCWarning(lcDevices) << "no scaler from" << source.size() << "to" << m_size;
        return false;
    }
    // The whole picture is scaled even for a small damage, which saves only colour conversion
    // here. It is stretched to the stream's size without keeping the aspect ratio.
    sws_scale(m_scaler, m_screenFrame->data, m_screenFrame->linesize, 0, height, m_frame->data,
              m_frame->linesize);
    m_convertedSize = size;
    return true;
}

bool H264Encoder::drain(std::vector<Packet>& out)
{
    for (;;) {
        const int result = avcodec_receive_packet(m_context, m_packet);
        // EAGAIN means the encoder wants another frame: the normal end, even when no packet came
        // out.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            qCWarning(lcDevices) << "receiving a packet failed:" << avError(result);
            return false;
        }
        Packet packet;
        // A deep copy, needed because av_packet_unref() below gives up the packet's buffer.
        packet.data = QByteArray(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
        packet.keyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(packet));
        av_packet_unref(m_packet);
    }
}
