/*
 * Remuxes H.264 access units and Opus packets into an MP4 through libavformat. write() opens the
 * file at the first usable key frame, then keeps one picture back in m_held until the next
 * picture's time gives its duration. Sound goes to the muxer as it arrives, and fillSilence() pads
 * its track, so m_soundEnd is the one write position for real and silent packets. finish() flushes
 * the held picture, pads the sound and writes the index. fail() frees everything and ends the
 * writer for good.
 */
#include "session/mp4writer.h"

#include "session/sessionlogging.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <opus.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
// An MP4 Opus track counts in 48 kHz samples whatever the device's rate.
constexpr int kOpusRate = 48000;
// Silent packets are 10 ms long.
constexpr int kSilenceUs = 10000;
// 480 samples. It must stay the same length as kSilenceUs: one advances the track, the other
// rounds packet times.
constexpr int kSilenceSamples = kOpusRate / 100;
// Sound is written up to this long before the newest picture: a packet that comes later than that
// after its time has passed has its place taken by silence and follows it.
constexpr int64_t kSoundSettleUs = 250000;

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Where the next start code (00 00 01, also the tail of 00 00 00 01) begins at or after from;
// size when there is none.
size_t nextStartCode(const uint8_t* data, size_t size, size_t from)
{
    // Adding to i, rather than subtracting from the unsigned size, keeps inputs shorter than three
    // bytes from wrapping round.
    for (size_t i = from; i + 3 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i;
        }
    }
    return size;
}

// The picture size a key frame's SPS announces, read by libavcodec's H.264 parser (no decoding;
// the parser wants the picture's slice after the parameter sets).
QSize keyFrameSize(const uint8_t* data, size_t size)
{
    QSize picture;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(nullptr);
    if (parser != nullptr && context != nullptr) {
        // The data is one whole access unit, so the parser need not wait for the next one to find
        // its end.
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, context, &out, &outSize, data, int(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        // Without a parsed SPS the size stays unset and the invalid QSize is returned, which
        // open() takes as "skip this key frame".
        if (parser->width > 0 && parser->height > 0) {
            picture = QSize(parser->width, parser->height);
        }
    }
    av_parser_close(parser);
    avcodec_free_context(&context);
    return picture;
}

// Gives a stream its codec's header bytes; false without memory.
bool setExtradata(AVCodecParameters* codec, const QByteArray& bytes)
{
    // libavcodec's readers may run past the end, hence the zeroed padding. The stream's parameters
    // own the block and free it with the format context, so it has to come from libavutil's
    // allocator.
    codec->extradata = static_cast<uint8_t*>(av_mallocz(size_t(bytes.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (codec->extradata == nullptr) {
        return false;
    }
    std::memcpy(codec->extradata, bytes.constData(), size_t(bytes.size()));
    codec->extradata_size = bytes.size();
    return true;
}

} // namespace

bool Mp4Writer::Sound::isValid() const
{
    return sampleRate > 0 && (channels == 1 || channels == 2) && packetUs > 0;
}

// Only the quarter turns 0 to 3 are kept: 5 becomes 1. An invalid sound gives a file without a
// sound track, not an error.
Mp4Writer::Mp4Writer(const QString& path, int rotation, const Sound* sound)
    : m_path(path), m_rotation(rotation & 3), m_wantSound(sound != nullptr && sound->isValid()),
      m_sound(sound != nullptr ? *sound : Sound())
{
}

Mp4Writer::~Mp4Writer()
{
    finish();
}

QByteArray Mp4Writer::parameterSets(const uint8_t* data, size_t size)
{
    QByteArray sets;
    size_t start = nextStartCode(data, size, 0);
    while (start < size) {
        const size_t nal = start + 3;
        const size_t next = nextStartCode(data, size, nal);
        size_t end = next;
        // For 00 00 00 01 67 42 00 00 00 01 68, the first unit starts at index 4 and the next
        // start code is found at 7; trimming the zero at 6 leaves 67 42. A NAL unit never ends in
        // a zero byte, so nothing of it is lost.
        while (end > nal && data[end - 1] == 0) {
            --end; // trailing zeros belong to the next four-byte start code
        }
        if (nal < end) {
            // The low five bits hold the unit type: 0x67 gives 7, an SPS.
            const int type = data[nal] & 0x1f;
            if (type == kNalSps || type == kNalPps) {
                sets.append("\0\0\0\1", 4);
                sets.append(reinterpret_cast<const char*>(data + nal), int(end - nal));
            }
        }
        start = next;
    }
    return sets;
}

bool Mp4Writer::write(const uint8_t* data, size_t size, bool keyFrame, int64_t timeUs)
{
    if (m_finished || !m_error.isEmpty() || data == nullptr || size == 0) {
        return false;
    }
    if (m_format == nullptr) {
        // When open() merely finds no usable SPS, m_format stays null and the next key frame tries
        // again.
        if (!keyFrame || !open(data, size)) {
            return false;
        }
        m_firstUs = timeUs;
        // One less than the first time, so that the clamp below leaves the first picture where it
        // is.
        m_lastUs = timeUs - 1;
    }
    // The muxer needs rising timestamps: after a picture at 40000, one at 39000 is stored at
    // 40001.
    timeUs = std::max(timeUs, m_lastUs + 1);
    // Has to run before m_held is replaced, since this picture's time is what ends the previous
    // one.
    if (!flushHeld(timeUs)) {
        return false;
    }
    m_held = av_packet_alloc();
    if (m_held == nullptr || av_new_packet(m_held, int(size)) < 0) {
        fail(QStringLiteral("no memory for a packet"), AVERROR(ENOMEM));
        return false;
    }
    std::memcpy(m_held->data, data, size);
    m_held->stream_index = m_stream->index;
    m_held->pts = timeUs - m_firstUs;
    // Equal stamps are right only while pictures arrive in display order.
    m_held->dts = m_held->pts;
    if (keyFrame) {
        m_held->flags |= AV_PKT_FLAG_KEY;
    }
    m_lastUs = timeUs;
    // Counted when held, not when muxed; from here on release() keeps the file.
    ++m_frames;
    // The sound that can no longer be overtaken by a late packet is written, so that the muxer
    // holds little to interleave.
    return fillSilence(timeUs - kSoundSettleUs);
}

bool Mp4Writer::flushHeld(int64_t untilUs)
{
    if (m_held == nullptr) {
        return true;
    }
    // With m_firstUs 1000, a held pts of 40000 and untilUs 74000, the picture lasts 33000 µs.
    m_held->duration = std::max<int64_t>(1, untilUs - m_firstUs - m_held->pts);
    AVPacket* packet = m_held;
    // mux() frees the packet, and on failure also calls release(), which would free it a second
    // time through m_held.
    m_held = nullptr;
    return mux(packet, "writing a picture");
}

void Mp4Writer::writeSound(const uint8_t* data, size_t size, int64_t timeUs)
{
    if (m_soundStream == nullptr || m_finished || !m_error.isEmpty() || data == nullptr || size == 0 ||
        timeUs < m_firstUs) {
        return;
    }
    // Silence up to the packet's time, to within half a silent packet; a packet closer than that
    // to the track's end joins the run of packets before it.
    if (!fillSilence(timeUs + kSilenceUs / 2)) {
        return;
    }
    // With m_firstUs 0 and an empty track, a packet at 14000 µs asks for silence up to 19000 µs,
    // or 912 samples: one silent packet fits and the sound starts at 10 ms. At 15000 µs two fit
    // and it starts at 20 ms.
    writeSoundPacket(data, size, av_rescale(m_sound.packetUs, kOpusRate, 1000000));
}

bool Mp4Writer::fillSilence(int64_t untilUs)
{
    if (m_soundStream == nullptr || untilUs <= m_firstUs) {
        return true;
    }
    const int64_t until = av_rescale(untilUs - m_firstUs, kOpusRate, 1000000);
    // Only whole silent packets are written, so the track may end just under 10 ms short. A
    // picture 300000 µs into the file makes write() ask for 50000 µs: 2400 samples, five packets
    // on an empty track.
    while (m_soundEnd + kSilenceSamples <= until) {
        if (!writeSoundPacket(reinterpret_cast<const uint8_t*>(m_silence.constData()),
                              size_t(m_silence.size()), kSilenceSamples)) {
            return false;
        }
    }
    return true;
}

bool Mp4Writer::writeSoundPacket(const uint8_t* data, size_t size, int64_t samples)
{
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr || av_new_packet(packet, int(size)) < 0) {
        // This packet is not in m_held, so release() would not free it.
        av_packet_free(&packet);
        fail(QStringLiteral("no memory for a packet"), AVERROR(ENOMEM));
        return false;
    }
    std::memcpy(packet->data, data, size);
    packet->stream_index = m_soundStream->index;
    // The stamp is the track's end, not the arrival time, which keeps packets free of gaps and
    // overlaps.
    packet->pts = m_soundEnd;
    packet->dts = m_soundEnd;
    packet->duration = samples;
    packet->flags |= AV_PKT_FLAG_KEY;
    m_soundEnd += samples;
    return mux(packet, "writing the sound");
}

bool Mp4Writer::mux(AVPacket* packet, const char* what)
{
    const AVStream* stream = m_format->streams[packet->stream_index];
    // Pictures are stamped in microseconds and sound in 48 kHz samples. The stream's own time base
    // is read afresh because writing the header may have changed it.
    const AVRational base =
        packet->stream_index == m_stream->index ? AVRational{1, 1000000} : AVRational{1, kOpusRate};
    av_packet_rescale_ts(packet, base, stream->time_base);
    const int result = av_interleaved_write_frame(m_format, packet);
    // The muxer has taken over the data by now, even on failure; this frees the emptied packet.
    av_packet_free(&packet);
    if (result < 0) {
        // Must precede fail(), which frees the format context.
        if (m_frames > 0) {
            av_write_trailer(m_format); // best effort: keep what was written playable
        }
        fail(QString::fromLatin1(what), result);
        return false;
    }
    return true;
}

bool Mp4Writer::open(const uint8_t* data, size_t size)
{
    m_parameters = parameterSets(data, size);
    m_size = m_parameters.isEmpty() ? QSize() : keyFrameSize(data, size);
    if (!m_size.isValid()) {
        qCWarning(lcSession) << "recording: a key frame without a usable SPS is skipped";
        return false;
    }
    const QByteArray path = QFile::encodeName(m_path);
    int result = avformat_alloc_output_context2(&m_format, nullptr, "mp4", path.constData());
    if (result < 0 || m_format == nullptr) {
        fail(QStringLiteral("no MP4 muxer"), result);
        return false;
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    if (m_stream == nullptr) {
        fail(QStringLiteral("no stream"), AVERROR(ENOMEM));
        return false;
    }
    AVCodecParameters* codec = m_stream->codecpar;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->codec_id = AV_CODEC_ID_H264;
    codec->width = m_size.width();
    codec->height = m_size.height();
    // The parameters keep their start codes; from these the MP4 muxer knows the stream is Annex B
    // and converts it to length-prefixed units.
    if (!setExtradata(codec, m_parameters)) {
        fail(QStringLiteral("no memory for the parameters"), AVERROR(ENOMEM));
        return false;
    }
    m_stream->time_base = AVRational{1, 1000000};
    // Rotations 1 and 3 get the same matrix, 0 and 2 none. If there is no memory for it, recording
    // goes on without it.
    if ((m_rotation & 1) != 0) {
        int32_t matrix[9];
        // A landscape device draws its screen turned a quarter turn clockwise into the portrait
        // picture; the matrix turns it back, a quarter turn anticlockwise, as the device window
        // does. (libavutil counts the angle it is given clockwise.)
        av_display_rotation_set(matrix, -90.0);
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
        AVPacketSideData* side = av_packet_side_data_new(&codec->coded_side_data, &codec->nb_coded_side_data,
                                                         AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix, 0);
        if (side != nullptr) {
            std::memcpy(side->data, matrix, sizeof matrix);
        }
#else
        auto* side = av_stream_new_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix);
        if (side != nullptr) {
            std::memcpy(side, matrix, sizeof matrix);
        }
#endif
    }
    if (m_wantSound && !addSoundStream()) {
        return false;
    }
    // Opened only after the streams are set up: a failure before this point leaves the path
    // untouched, as release() then sees no open file.
    result = avio_open(&m_format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (result < 0) {
        fail(QStringLiteral("opening the file"), result);
        return false;
    }
    result = avformat_write_header(m_format, nullptr);
    // m_frames is still 0, so fail() also removes the file.
    if (result < 0) {
        fail(QStringLiteral("writing the header"), result);
        return false;
    }
    return true;
}

bool Mp4Writer::addSoundStream()
{
    int error = OPUS_OK;
    m_silenceEncoder =
        opus_encoder_create(kOpusRate, m_sound.channels, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &error);
    if (error != OPUS_OK || m_silenceEncoder == nullptr) {
        m_silenceEncoder = nullptr;
        fail(QStringLiteral("no Opus encoder for the silence"), AVERROR(ENOMEM));
        return false;
    }
    // Samples are interleaved, so stereo needs 960 values, while opus_encode() is given the 480
    // per channel.
    std::vector<int16_t> zeros(size_t(kSilenceSamples * m_sound.channels), 0);
    unsigned char packet[256];
    const opus_int32 size =
        opus_encode(m_silenceEncoder, zeros.data(), kSilenceSamples, packet, sizeof packet);
    if (size <= 0) {
        fail(QStringLiteral("encoding the silence"), AVERROR_EXTERNAL);
        return false;
    }
    m_silence = QByteArray(reinterpret_cast<const char*>(packet), size);
    m_soundStream = avformat_new_stream(m_format, nullptr);
    if (m_soundStream == nullptr) {
        fail(QStringLiteral("no sound stream"), AVERROR(ENOMEM));
        return false;
    }
    AVCodecParameters* codec = m_soundStream->codecpar;
    codec->codec_type = AVMEDIA_TYPE_AUDIO;
    codec->codec_id = AV_CODEC_ID_OPUS;
    codec->sample_rate = kOpusRate;
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 24, 100)
    av_channel_layout_default(&codec->ch_layout, m_sound.channels);
#else
    codec->channels = m_sound.channels;
    codec->channel_layout = uint64_t(av_get_default_channel_layout(m_sound.channels));
#endif
    // The identification header of an Opus stream (RFC 7845): version 1, the channels, no samples
    // to skip (the packets join a running stream), the device's rate, no gain, mapping family 0.
    QByteArray head("OpusHead", 8);
    head.append(char(1));
    head.append(char(m_sound.channels));
    head.append(2, '\0');
    const auto rate = uint32_t(m_sound.sampleRate);
    // Little-endian: 48000 (0xBB80) becomes 80 BB 00 00. The finished header has 19 bytes.
    for (int shift = 0; shift < 32; shift += 8) {
        head.append(char((rate >> shift) & 0xff));
    }
    head.append(3, '\0');
    if (!setExtradata(codec, head)) {
        fail(QStringLiteral("no memory for the sound header"), AVERROR(ENOMEM));
        return false;
    }
    m_soundStream->time_base = AVRational{1, kOpusRate};
    return true;
}

bool Mp4Writer::finish(int64_t endUs)
{
    if (m_finished) {
        return m_error.isEmpty() && m_frames > 0;
    }
    if (m_format != nullptr && m_frames > 0 && m_error.isEmpty()) {
        // An end at or before the last picture is moved, so that picture lasts at least 1 µs; the
        // destructor ends this way.
        const int64_t end = std::max(endUs, m_lastUs + 1);
        // The short circuit matters: a failed step has already freed m_format, so neither the
        // silence nor the trailer may follow.
        if (flushHeld(end) && fillSilence(end)) {
            const int result = av_write_trailer(m_format);
            if (result < 0) {
                fail(QStringLiteral("writing the index"), result);
            }
        }
    }
    m_finished = true;
    release();
    return m_error.isEmpty() && m_frames > 0;
}

// Callers must return at once, since the format context and both streams are gone afterwards.
void Mp4Writer::fail(const QString& what, int code)
{
    m_error = QStringLiteral("%1: %2").arg(what, avError(code));
    qCWarning(lcSession).noquote() << "recording" << m_path << "failed:" << m_error;
    release();
    m_finished = true;
}

// Can run repeatedly, as each pointer is null once its object is freed; finish() calls it again
// after a failure.
void Mp4Writer::release()
{
    av_packet_free(&m_held);
    if (m_silenceEncoder != nullptr) {
        opus_encoder_destroy(m_silenceEncoder);
        m_silenceEncoder = nullptr;
    }
    if (m_format != nullptr) {
        // Noted before avio_closep() clears pb. It keeps the removal below from deleting a file
        // this writer never opened.
        const bool opened = m_format->pb != nullptr;
        if (opened) {
            avio_closep(&m_format->pb);
        }
        avformat_free_context(m_format);
        m_format = nullptr;
        m_stream = nullptr;
        m_soundStream = nullptr;
        if (opened && m_frames == 0) {
            QFile::remove(m_path); // a header without pictures plays nothing
        }
    }
}
