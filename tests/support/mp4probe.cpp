/*
 * Opens a video file and counts the packets, key frames and decoded pictures of its best video
 * stream. read makes a single pass: it sends each packet of that stream to the decoder, and drain
 * collects the pictures that come out. The FFmpeg objects are plain pointers, so each return path
 * has to release what was opened before it.
 */
#include "support/mp4probe.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

// The returned data belongs to the stream and is valid only until the input is closed; null when
// there is no matrix. The version decides whether it is read from the codec parameters or from the
// stream.
const uint8_t* displayMatrix(const AVStream* stream)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
    const AVPacketSideData* side = av_packet_side_data_get(
        stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    return side != nullptr ? side->data : nullptr;
#else
    return av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
#endif
}

// A packet may yield no picture or several, since the decoder can hold pictures back for
// reordering. Emptying it after each packet also leaves it ready to accept the next one.
void drain(AVCodecContext* codec, AVFrame* frame, int& decoded)
{
    while (avcodec_receive_frame(codec, frame) == 0) {
        ++decoded;
    }
}

} // namespace

Mp4Probe Mp4Probe::read(const QString& path)
{
    Mp4Probe probe;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        probe.error = QStringLiteral("not readable");
        // Also fine after a failed open, which leaves `format` null.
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
    // The duration counts in units of 1/AV_TIME_BASE second: 2500000 gives 2.5 seconds. An unknown
    // duration is negative and gives 0.
    probe.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    if (const uint8_t* matrix = displayMatrix(stream)) {
        probe.rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    }
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
        // Reading goes on without a decoder: packets and key frames are still counted, while
        // `decoded` stays 0.
        probe.error = QStringLiteral("no decoder");
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            ++probe.packets;
            probe.keyFrames += (packet->flags & AV_PKT_FLAG_KEY) != 0 ? 1 : 0;
            if (avcodec_send_packet(codec, packet) == 0) {
                drain(codec, frame, probe.decoded);
            }
        }
        // Each read hands over a new reference, so packets of other streams have to be released
        // too.
        av_packet_unref(packet);
    }
    // A null packet marks the end of input and makes the decoder give out the pictures it still
    // holds; without it they would be missing from `decoded`.
    avcodec_send_packet(codec, nullptr);
    drain(codec, frame, probe.decoded);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return probe;
}
