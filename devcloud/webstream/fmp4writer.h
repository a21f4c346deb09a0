#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

struct AVBSFContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

// Packs H.264 access units (Annex B) into fragmented MP4 for a Media Source Extensions player, with
// libavformat's MP4 muxer in fragmented mode (an empty moov, offsets from each moof) writing into
// memory: an init segment (ftyp + moov, the track's avcC from a key frame's SPS and PPS) and then
// one fragment (moof + mdat) per access unit, one sample each, numbered from 1 with decode times
// that add up the durations given. The parameter sets are taken out of the samples (libavcodec's
// extract_extradata filter); the avcC carries them. Every initSegment() starts a new track
// (numbering and time from the start). Used on one thread at a time.
class Fmp4Writer
{
public:
    // Ticks per second of the track's times.
    static constexpr uint32_t kTimescale = 1000;
    // The largest picture side a track is opened for; a larger SPS is refused.
    static constexpr int kMaxSide = 16384;

    Fmp4Writer();
    ~Fmp4Writer();
    Fmp4Writer(const Fmp4Writer&) = delete;
    Fmp4Writer& operator=(const Fmp4Writer&) = delete;

    // ftyp + moov for the stream of keyFrame, or empty (error() tells) when it carries no SPS or
    // PPS or its picture size cannot be read; the writer then has no track until the next
    // successful call.
    QByteArray initSegment(const uint8_t* keyFrame, size_t size);
    // moof + mdat of one access unit lasting `duration` ticks. Empty without a track, or when
    // nothing but parameter sets is left of the unit.
    QByteArray fragment(const uint8_t* data, size_t size, bool keyFrame, uint32_t duration);
    // The SPS and PPS of an access unit (Annex B, as the track's avcC takes them), or empty when it
    // carries none.
    QByteArray parameterSets(const uint8_t* data, size_t size);

    bool hasTrack() const { return m_headerWritten; }
    // Of the track: its SPS and PPS, its RFC 6381 codec name ("avc1.42c01f") and picture size.
    QByteArray trackParameters() const { return m_parameters; }
    QString codec() const { return m_codec; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Of the next fragment.
    uint32_t sequenceNumber() const { return m_sequence; }
    uint64_t decodeTime() const { return m_decodeTime; }
    QString error() const { return m_error; }

private:
    // Runs the parameter-set filter over the unit: packet gets what is left of it, sets its SPS and
    // PPS (empty when it has none). False on a filter error.
    bool filter(const uint8_t* data, size_t size, AVPacket* packet, QByteArray& sets);
    bool openTrack(const QByteArray& sets, int width, int height);
    QByteArray takeOutput();
    void closeTrack();
    QByteArray fail(const QString& what, int code = 0);

    static int collect(void* writer, const uint8_t* data, int size);

    AVBSFContext* m_filter = nullptr;
    AVFormatContext* m_format = nullptr; // with a track
    AVIOContext* m_io = nullptr;
    bool m_headerWritten = false;
    QByteArray m_output; // what the muxer wrote since the last takeOutput()
    QByteArray m_parameters;
    QString m_codec;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_sequence = 1;
    uint64_t m_decodeTime = 0;
    QString m_error;
};
