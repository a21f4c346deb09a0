/*
 * Reads an MP4 file in one pass and gathers what a player would find in it. The container's index
 * gives sizes, durations and rotation; then each packet of the chosen video and sound streams is
 * counted and sent to its decoder, whose output is drained at once. Both decoders are flushed at
 * the end of the file. Failing to open the file or to find H.264 video ends the read early, with
 * error set.
 */
#include "support/mp4probe.h"

#include <QFile>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace {

// Newer libavcodec keeps a stream's side data in its codec parameters, older versions in the
// stream itself. The matrix stays owned by the stream, so it is valid only until the format
// context is closed; null means the track has none.
const int32_t* displayMatrix(const AVStream* stream)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
    const AVPacketSideData* side = av_packet_side_data_get(
        stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    return side != nullptr ? reinterpret_cast<const int32_t*>(side->data) : nullptr;
#else
    return reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
#endif
}

// The picture as the matrix maps it: (x y 1) times [a b u; c d v; x y w], a to d in 16.16.
QImage shown(const AVFrame* frame, const int32_t* matrix)
{
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    // Source and target have the same size, so this only converts the pixel format.
    SwsContext* scale =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                       AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
    if (scale == nullptr) {
        return QImage();
    }
    uint8_t* planes[1] = {image.bits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scale);
    if (matrix == nullptr) {
        return image;
    }
    const auto fixed = [](int32_t v) { return double(v) / 65536.0; };
    // The matrix is stored row by row in threes, so a, b, c, d are elements 0, 1, 3 and 4. The
    // offsets can stay 0 because transformed() moves the result into view. Example: 0, 65536,
    // -65536, 0 become 0, 1, -1, 0, which maps (x, y) to (-y, x) and makes a 1280x720 picture
    // 720x1280.
    const QTransform turn(fixed(matrix[0]), fixed(matrix[1]), fixed(matrix[3]), fixed(matrix[4]), 0, 0);
    return image.transformed(turn, Qt::FastTransformation);
}

// Owns one codec context for the length of a read. The context is allocated even when ok is false.
struct Decoder
{
    explicit Decoder(const AVStream* stream)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, stream->codecpar);
        // The codec parameters carry no time base, so the decoder has to be told the unit of the
        // packets' timestamps.
        context->pkt_timebase = stream->time_base;
        ok = codec != nullptr && avcodec_open2(context, codec, nullptr) >= 0;
    }
    ~Decoder() { avcodec_free_context(&context); }
    AVCodecContext* context = nullptr;
    bool ok = false;
};

// A missing timestamp counts as 0. Example: 45000 in a base of 1/90000 is 0.5 s.
double inSeconds(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0 : double(value) * av_q2d(base);
}

} // namespace

Mp4Probe Mp4Probe::read(const QString& path, const PictureCheck& check)
{
    Mp4Probe probe;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        // A failed open leaves format null, which the close accepts, so one path serves both
        // failures.
        probe.error = QStringLiteral("not readable");
        avformat_close_input(&format);
        return probe;
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || format->streams[index]->codecpar->codec_id != AV_CODEC_ID_H264) {
        probe.error = QStringLiteral("no H.264 stream");
        avformat_close_input(&format);
        return probe;
    }
    AVStream* stream = format->streams[index];
    probe.opened = true;
    probe.size = QSize(stream->codecpar->width, stream->codecpar->height);
    probe.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    probe.videoSeconds = inSeconds(stream->duration, stream->time_base);
    const int32_t* matrix = displayMatrix(stream);
    if (matrix != nullptr) {
        probe.rotation = av_display_rotation_get(matrix);
    }
    const int soundIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVStream* soundStream = soundIndex >= 0 ? format->streams[soundIndex] : nullptr;
    probe.hasSound = soundStream != nullptr && soundStream->codecpar->codec_id == AV_CODEC_ID_OPUS;
    if (probe.hasSound) {
        probe.soundSeconds = inSeconds(soundStream->duration, soundStream->time_base);
        // A track may start before zero, with samples meant to be skipped; such a start is
        // reported as 0.
        probe.soundStart = std::max(0.0, inSeconds(soundStream->start_time, soundStream->time_base));
    }

    Decoder video(stream);
    // The read goes on without a video decoder: packets, key frames and times are still collected,
    // while decoded stays 0.
    if (!video.ok) {
        probe.error = QStringLiteral("no decoder");
    }
    std::unique_ptr<Decoder> sound(probe.hasSound ? new Decoder(soundStream) : nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no picture or several, so the decoder is emptied after each send. The
    // check runs here, in the middle of the read.
    const auto drainVideo = [&] {
        while (avcodec_receive_frame(video.context, frame) == 0) {
            ++probe.decoded;
            if (check) {
                check(shown(frame, matrix), inSeconds(frame->best_effort_timestamp, stream->time_base));
            }
        }
    };
    const auto drainSound = [&] {
        while (sound && sound->ok && avcodec_receive_frame(sound->context, frame) == 0) {
            probe.soundRate = frame->sample_rate;
            // The rate is recorded for every frame, but samples are taken from float formats only.
            if (frame->format != AV_SAMPLE_FMT_FLTP && frame->format != AV_SAMPLE_FMT_FLT) {
                continue;
            }
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            // Planar sound has a plane per channel, so data[0] is already the first channel.
            // Interleaved stereo needs a step of 2: samples 0, 2, 4 and so on.
            const int step = frame->format == AV_SAMPLE_FMT_FLT ? frame->ch_layout.nb_channels : 1;
            for (int i = 0; i < frame->nb_samples; ++i) {
                // Decoded floats can exceed full scale; unclamped, 1.2 would not fit into 16 bits.
                // Clamped it becomes 32767.
                const float v = std::clamp(samples[i * step], -1.0f, 1.0f);
                probe.sound.push_back(int16_t(v * 32767.0f));
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            ++probe.packets;
            probe.keyFrames += (packet->flags & AV_PKT_FLAG_KEY) != 0 ? 1 : 0;
            probe.pictureTimes.append(inSeconds(packet->pts, stream->time_base));
            if (avcodec_send_packet(video.context, packet) == 0) {
                drainVideo();
            }
        } else if (packet->stream_index == soundIndex && sound) {
            ++probe.soundPackets;
            if (sound->ok && avcodec_send_packet(sound->context, packet) == 0) {
                drainSound();
            }
        }
        av_packet_unref(packet);
    }
    // A null packet marks the end of the stream and makes the decoder hand out the pictures it
    // still holds back; without it the last ones could be missing from decoded.
    avcodec_send_packet(video.context, nullptr);
    drainVideo();
    if (sound && sound->ok) {
        avcodec_send_packet(sound->context, nullptr);
        drainSound();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return probe;
}
