/*
 * Puts received H.264 pictures into an MP4 file through libavformat. write() waits for a key frame
 * from which open() can set up the track, then adds each picture as one packet; finish() writes
 * the index. An error ends the writer for good: fail() keeps the message, releases everything and
 * marks it finished, so later writes return false. The count m_frames decides whether an index is
 * due and whether the file stays on disk.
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

#include <cstring>

namespace {

constexpr int kNalSps = 7;
constexpr int kNalPps = 8;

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
    // Written as i + 3 <= size because size - 3 would wrap around for fewer than three bytes.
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
        // Tells the parser that the buffer is a whole picture, so it does not wait for the start
        // of the next one before reporting.
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser, context, &out, &outSize, data, int(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (parser->width > 0 && parser->height > 0) {
            picture = QSize(parser->width, parser->height);
        }
    }
    // Both calls accept null, so a failed allocation needs no path of its own and simply gives an
    // invalid size.
    av_parser_close(parser);
    avcodec_free_context(&context);
    return picture;
}

} // namespace

// The mask keeps the quarter turns within 0 to 3: 5 becomes 1 and -1 becomes 3.
Mp4Writer::Mp4Writer(const QString& path, int rotation) : m_path(path), m_rotation(rotation & 3) {}

Mp4Writer::~Mp4Writer()
{
    finish();
}

// Walks from start code to start code and copies the SPS and PPS units. For 00 00 00 01 67 AA 00
// 00 00 01 68 BB the codes are found at 1 and 7; the first unit spans 4 to 7 and loses the zero at
// 6, leaving 67 AA of type 7. The second is 68 BB, type 8.
QByteArray Mp4Writer::parameterSets(const uint8_t* data, size_t size)
{
    QByteArray sets;
    size_t start = nextStartCode(data, size, 0);
    while (start < size) {
        const size_t nal = start + 3;
        const size_t next = nextStartCode(data, size, nal);
        size_t end = next;
        while (end > nal && data[end - 1] == 0) {
            --end; // trailing zeros belong to the next four-byte start code
        }
        if (nal < end) {
            const int type = data[nal] & 0x1f;
            if (type == kNalSps || type == kNalPps) {
                // Each set gets a four-byte start code, whichever length it had in the input.
                sets.append("\0\0\0\1", 4);
                sets.append(reinterpret_cast<const char*>(data + nal), int(end - nal));
            }
        }
        start = next;
    }
    return sets;
}

bool Mp4Writer::write(const uint8_t* data, size_t size, bool keyFrame, uint64_t timestampUs)
{
    if (m_finished || !m_error.isEmpty() || data == nullptr || size == 0) {
        return false;
    }
    if (m_format == nullptr) {
        if (!keyFrame || !open(data, size)) {
            return false;
        }
        // Set only after open() succeeded, so the first stored picture has time 0.
        m_firstUs = int64_t(timestampUs);
    }
    int64_t pts = int64_t(timestampUs) - m_firstUs;
    // avformat_write_header() may replace the time base requested in open(), so the stream's
    // current one is used. A repeated timestamp after the first picture gives 0 again, which is
    // not above m_lastPts, and becomes 1.
    pts = av_rescale_q(pts, AVRational{1, 1000000}, m_stream->time_base);
    if (pts <= m_lastPts) {
        pts = m_lastPts + 1;
    }
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr || av_new_packet(packet, int(size)) < 0) {
        av_packet_free(&packet);
        fail(QStringLiteral("no memory for a packet"), AVERROR(ENOMEM));
        return false;
    }
    std::memcpy(packet->data, data, size);
    packet->stream_index = m_stream->index;
    packet->pts = pts;
    // Equal decoding and display times suit a stream whose pictures arrive in the order they are
    // shown.
    packet->dts = pts;
    if (keyFrame) {
        packet->flags |= AV_PKT_FLAG_KEY;
    }
    // av_write_frame() leaves the packet with the caller, so it is freed whatever the result.
    const int result = av_write_frame(m_format, packet);
    av_packet_free(&packet);
    if (result < 0) {
        // Has to come before fail(), which frees the context. The error set there keeps finish()
        // from writing a second index.
        if (m_frames > 0) {
            av_write_trailer(m_format); // best effort: keep what was written playable
        }
        fail(QStringLiteral("writing a picture"), result);
        return false;
    }
    m_lastPts = pts;
    ++m_frames;
    return true;
}

// False has two meanings. Without a usable SPS no error is set and m_format stays null, so the
// next key frame tries again; the other failures go through fail() and end the writer.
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
    // Allocated with FFmpeg's allocator because the context frees it, with the zeroed padding its
    // readers expect. The start codes stay in: the MP4 muxer recognises that form and converts it.
    codec->extradata =
        static_cast<uint8_t*>(av_mallocz(size_t(m_parameters.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (codec->extradata == nullptr) {
        fail(QStringLiteral("no memory for the parameters"), AVERROR(ENOMEM));
        return false;
    }
    std::memcpy(codec->extradata, m_parameters.constData(), size_t(m_parameters.size()));
    codec->extradata_size = m_parameters.size();
    m_stream->time_base = AVRational{1, 1000000};
    if (m_rotation != 0) {
        int32_t matrix[9];
        // A landscape device draws its picture turned a quarter turn clockwise into the portrait
        // frame; the player turns it back.
        av_display_rotation_set(matrix, 90.0 * m_rotation);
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
    // The file is created only here, so earlier failures leave nothing on disk.
    result = avio_open(&m_format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (result < 0) {
        fail(QStringLiteral("opening the file"), result);
        return false;
    }
    result = avformat_write_header(m_format, nullptr);
    if (result < 0) {
        fail(QStringLiteral("writing the header"), result);
        return false;
    }
    return true;
}

bool Mp4Writer::finish()
{
    if (m_finished) {
        return m_error.isEmpty() && m_frames > 0;
    }
    m_finished = true;
    // m_frames above 0 implies that the header was written, which av_write_trailer() requires.
    if (m_format != nullptr && m_frames > 0 && m_error.isEmpty()) {
        const int result = av_write_trailer(m_format);
        if (result < 0) {
            fail(QStringLiteral("writing the index"), result);
        }
    }
    release();
    return m_error.isEmpty() && m_frames > 0;
}

void Mp4Writer::fail(const QString& what, int code)
{
    m_error = QStringLiteral("%1: %2").arg(what, avError(code));
    qCWarning(lcSession).noquote() << "recording" << m_path << "failed:" << m_error;
    release();
    m_finished = true;
}

void Mp4Writer::release()
{
    if (m_format != nullptr) {
        // Noted before avio_closep() clears the pointer. If opening failed, a file already at that
        // path is not this writer's and must not be removed.
        const bool opened = m_format->pb != nullptr;
        if (opened) {
            avio_closep(&m_format->pb);
        }
        avformat_free_context(m_format);
        m_format = nullptr;
        m_stream = nullptr;
        if (opened && m_frames == 0) {
            QFile::remove(m_path); // a header without pictures plays nothing
        }
    }
}
