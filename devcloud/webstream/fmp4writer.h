#pragma once

#include "webstream/h264parameters.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Packs H.264 access units (Annex B) into fragmented MP4 for a Media Source Extensions player: an
// init segment (ftyp + moov, the track's avcC from a key frame's SPS and PPS) and then one
// fragment (moof + mdat) per access unit, one sample each, numbered from 1 with decode times that
// add up the durations given. Parameter sets, access unit delimiters and filler are left out of the
// samples; the avcC carries the parameters. Every initSegment() starts a new track (numbering and
// time from the start). Used on one thread at a time.
class Fmp4Writer
{
public:
    // Ticks per second of the track's times.
    static constexpr uint32_t kTimescale = 1000;

    // ftyp + moov for the stream of keyFrame, or empty (error() tells) when it carries no SPS or
    // PPS or its SPS cannot be read; the writer then has no track until the next successful call.
    QByteArray initSegment(const uint8_t* keyFrame, size_t size);
    // moof + mdat of one access unit lasting `duration` ticks. Empty without a track, or when the
    // unit holds no picture data.
    QByteArray fragment(const uint8_t* data, size_t size, bool keyFrame, uint32_t duration);

    bool hasTrack() const { return m_parameters.isValid(); }
    const H264Parameters& parameters() const { return m_parameters; }
    // Of the next fragment.
    uint32_t sequenceNumber() const { return m_sequence; }
    uint64_t decodeTime() const { return m_decodeTime; }
    QString error() const { return m_error; }

private:
    H264Parameters m_parameters;
    uint32_t m_sequence = 1;
    uint64_t m_decodeTime = 0;
    QString m_error;
};
