/*
 * Turns H.264 access units into fragmented MP4 in memory. initSegment() takes the SPS and PPS out
 * of a key frame with a bitstream filter, reads the picture size, opens a muxer and returns its
 * header; fragment() then strips a unit, writes it as one sample and returns the bytes. The muxer
 * writes through collect() into m_output, which takeOutput() empties. A failure that goes through
 * fail() closes the track, so fragment() yields nothing until initSegment() succeeds again. The
 * filter outlives the tracks.
 */
#include "webstream/fmp4writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// The muxer's fragmented mode: moov without samples, each fragment's offsets from its moof, and a
// fragment cut at every key frame; the writer also ends one after every access unit.
constexpr const char* kMovFlags = "frag_keyframe+empty_moov+default_base_moof";

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The picture size a key frame's SPS announces, from libavcodec's H.264 parser (no decoding).
bool pictureSize(const uint8_t* data, size_t size, int& width, int& height)
{
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(nullptr);
    if (parser != nullptr && context != nullptr) {
        // The data is one whole access unit, so the parser need not wait for the start of the next
        // one.
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, context, &out, &outSize, data, int(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        width = parser->width;
        height = parser->height;
    }
    // Both calls accept null, so this also cleans up when only one allocation succeeded; width and
    // height then keep the caller's zeros and the check below refuses them.
    av_parser_close(parser);
    avcodec_free_context(&context);
    return width > 0 && height > 0 && width <= Fmp4Writer::kMaxSide && height <= Fmp4Writer::kMaxSide;
}

// "avc1.PPCCLL" from the profile, compatibility and level bytes of the avcC box in an init segment.
QString codecName(const QByteArray& init)
{
    // The box type takes 4 bytes and the version 1, so profile, compatibility and level are at +5,
    // +6 and +7: 42 c0 1f gives "avc1.42c01f".
    const int at = init.indexOf("avcC");
    if (at < 0 || at + 8 > init.size()) {
        return QString();
    }
    return QStringLiteral("avc1.") + QString::fromLatin1(init.mid(at + 5, 3).toHex());
}

struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

} // namespace

Fmp4Writer::Fmp4Writer() = default;

Fmp4Writer::~Fmp4Writer()
{
    closeTrack();
    av_bsf_free(&m_filter);
}

// Returns an empty array so that callers can return its result directly. A code of 0 means there
// is no libav error text to add. closeTrack() leaves m_error alone, so the message survives.
QByteArray Fmp4Writer::fail(const QString& what, int code)
{
    m_error = code != 0 ? what + QStringLiteral(": ") + avError(code) : what;
    closeTrack();
    return QByteArray();
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using IoBytes = const uint8_t*;
#else
using IoBytes = uint8_t*;
#endif

// The muxer's write callback. It appends because one segment can arrive in several pieces when it
// exceeds the I/O buffer.
int Fmp4Writer::collect(void* writer, const uint8_t* data, int size)
{
    static_cast<Fmp4Writer*>(writer)->m_output.append(reinterpret_cast<const char*>(data), size);
    return size;
}

QByteArray Fmp4Writer::takeOutput()
{
    // The last bytes may still sit in the I/O buffer; without the flush the segment would be cut
    // short.
    avio_flush(m_io);
    return std::move(m_output);
}

// The filter is created on first use and kept. It gives one packet for each one sent, so a single
// receive is enough.
bool Fmp4Writer::filter(const uint8_t* data, size_t size, AVPacket* packet, QByteArray& sets)
{
    sets.clear();
    if (m_filter == nullptr) {
        const AVBitStreamFilter* extract = av_bsf_get_by_name("extract_extradata");
        if (extract == nullptr || av_bsf_alloc(extract, &m_filter) < 0) {
            m_error = QStringLiteral("the parameter-set filter is missing");
            return false;
        }
        m_filter->par_in->codec_type = AVMEDIA_TYPE_VIDEO;
        m_filter->par_in->codec_id = AV_CODEC_ID_H264;
        av_opt_set_int(m_filter->priv_data, "remove", 1, 0);
        const int result = av_bsf_init(m_filter);
        if (result < 0) {
            // A non-null m_filter counts as ready, so a half-built one is freed and the next call
            // tries again.
            av_bsf_free(&m_filter);
            m_error = QStringLiteral("the parameter-set filter: ") + avError(result);
            return false;
        }
    }
    int result = av_new_packet(packet, int(size));
    if (result >= 0) {
        std::memcpy(packet->data, data, size);
        // On success the filter takes over the packet's data and leaves the packet blank, so the
        // same packet can receive the result.
        result = av_bsf_send_packet(m_filter, packet);
    }
    if (result >= 0) {
        result = av_bsf_receive_packet(m_filter, packet);
    }
    if (result < 0) {
        // Drops what the failed unit left in the filter, so that the next unit can be sent.
        av_bsf_flush(m_filter);
        m_error = QStringLiteral("the parameter-set filter: ") + avError(result);
        return false;
    }
    size_t setsSize = 0;
    if (const uint8_t* found = av_packet_get_side_data(packet, AV_PKT_DATA_NEW_EXTRADATA, &setsSize)) {
        // A deep copy, because the side data is freed with the packet.
        sets = QByteArray(reinterpret_cast<const char*>(found), int(setsSize));
    }
    return true;
}

// Leaves the current track untouched, so it can be asked whether a key frame needs a new track.
// Empty also stands for a filter error, which m_error then tells.
QByteArray Fmp4Writer::parameterSets(const uint8_t* data, size_t size)
{
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    QByteArray sets;
    if (packet == nullptr || data == nullptr || size == 0 || !filter(data, size, packet.get(), sets)) {
        return QByteArray();
    }
    return sets;
}

QByteArray Fmp4Writer::initSegment(const uint8_t* keyFrame, size_t size)
{
    closeTrack();
    m_error.clear();
    m_sequence = 1;
    m_decodeTime = 0;
    const QByteArray sets = parameterSets(keyFrame, size);
    if (sets.isEmpty()) {
        // m_error was cleared above, so text in it now comes from the filter; otherwise the unit
        // simply had no parameter sets.
        return fail(m_error.isEmpty() ? QStringLiteral("the key frame carries no SPS and PPS") : m_error);
    }
    int width = 0;
    int height = 0;
    if (!pictureSize(keyFrame, size, width, height)) {
        return fail(QStringLiteral("the key frame's SPS gives no picture size up to %1").arg(kMaxSide));
    }
    // openTrack() has already called fail() when it returns false.
    if (!openTrack(sets, width, height)) {
        return QByteArray();
    }
    const QByteArray init = takeOutput();
    m_codec = codecName(init);
    if (m_codec.isEmpty()) {
        return fail(QStringLiteral("the init segment has no avcC"));
    }
    m_parameters = sets;
    m_width = width;
    m_height = height;
    return init;
}

bool Fmp4Writer::openTrack(const QByteArray& sets, int width, int height)
{
    int result = avformat_alloc_output_context2(&m_format, nullptr, "mp4", nullptr);
    if (result < 0 || m_format == nullptr) {
        fail(QStringLiteral("no MP4 muxer"), result);
        return false;
    }
    // libavformat may replace this buffer later, so closeTrack() frees the one m_io holds at that
    // time.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    m_io = buffer != nullptr
               ? avio_alloc_context(
                     buffer, kIoBufferBytes, 1, this, nullptr,
                     [](void* writer, IoBytes data, int n) { return collect(writer, data, n); }, nullptr)
               : nullptr;
    if (m_io == nullptr) {
        // Without a context nobody else owns the buffer; av_free accepts null.
        av_free(buffer);
        fail(QStringLiteral("out of memory"));
        return false;
    }
    m_format->pb = m_io;
    // Marks the I/O context as the caller's own; closeTrack() frees it.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    if (stream == nullptr) {
        fail(QStringLiteral("out of memory"));
        return false;
    }
    stream->time_base = AVRational{1, int(kTimescale)};
    AVCodecParameters* codec = stream->codecpar;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->codec_id = AV_CODEC_ID_H264;
    codec->width = width;
    codec->height = height;
    // Zeroed padding after the data is required by libavcodec. The stream's parameters own the
    // block, and it is freed with m_format. The sets must be in place before the header is
    // written, since the avcC is built from them.
    codec->extradata = static_cast<uint8_t*>(av_mallocz(size_t(sets.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (codec->extradata == nullptr) {
        fail(QStringLiteral("out of memory"));
        return false;
    }
    std::memcpy(codec->extradata, sets.constData(), size_t(sets.size()));
    codec->extradata_size = sets.size();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", kMovFlags, 0);
    av_dict_set_int(&options, "video_track_timescale", kTimescale, 0);
    result = avformat_write_header(m_format, &options);
    // avformat_write_header leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (result < 0) {
        fail(QStringLiteral("the init segment cannot be written"), result);
        return false;
    }
    m_headerWritten = true;
    return true;
}

QByteArray Fmp4Writer::fragment(const uint8_t* data, size_t size, bool keyFrame, uint32_t duration)
{
    if (!hasTrack() || data == nullptr || size == 0) {
        return QByteArray();
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    QByteArray sets;
    // Nothing is counted here: a unit without picture data uses up neither a sequence number nor
    // time, and the track stays open.
    if (packet == nullptr || !filter(data, size, packet.get(), sets) || packet->size == 0) {
        return QByteArray();
    }
    const AVRational ticks{1, int(kTimescale)};
    AVStream* stream = m_format->streams[0];
    packet->stream_index = 0;
    // The muxer may pick its own time base when the header is written, hence the conversion. With
    // durations of 1000 the third fragment starts at tick 2000, two seconds in.
    packet->pts = av_rescale_q(int64_t(m_decodeTime), ticks, stream->time_base);
    // Equal times mean that pictures are shown in the order they arrive.
    packet->dts = packet->pts;
    packet->duration = av_rescale_q(int64_t(duration), ticks, stream->time_base);
    packet->flags = keyFrame ? AV_PKT_FLAG_KEY : 0;
    int result = av_write_frame(m_format, packet.get());
    if (result >= 0) {
        result = av_write_frame(m_format, nullptr); // ends the fragment now
    }
    if (result < 0) {
        return fail(QStringLiteral("the fragment cannot be written"), result);
    }
    ++m_sequence;
    m_decodeTime += duration;
    return takeOutput();
}

// Works in any state, also after a partly failed openTrack(). The sequence number and decode time
// stay until initSegment() resets them.
void Fmp4Writer::closeTrack()
{
    if (m_format != nullptr) {
        if (m_headerWritten) {
            // Must come before m_io is freed, because the trailer is written through it;
            // m_output.clear() below then discards those bytes.
            av_write_trailer(m_format); // releases the muxer's state; the index it writes is not used
        }
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    if (m_io != nullptr) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    m_headerWritten = false;
    m_output.clear();
    m_parameters.clear();
    m_codec.clear();
    m_width = 0;
    m_height = 0;
}
