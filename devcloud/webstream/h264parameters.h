#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The stream parameters of an H.264 key frame (Annex B): its SPS and PPS as they are, and what a
// container needs from the SPS (profile, level, picture size after cropping, chroma format and bit
// depths). Read with read(); a key frame without both sets, or whose SPS cannot be read, gives an
// invalid value with error() saying why. A plain value, usable on any thread.
class H264Parameters
{
public:
    struct NalUnit
    {
        size_t offset = 0; // first byte after the start code
        size_t size = 0;   // without the start code and trailing zero bytes
        int type = 0;      // nal_unit_type
    };

    static H264Parameters read(const uint8_t* data, size_t size);
    // The NAL units of an Annex B access unit, in order.
    static std::vector<NalUnit> nalUnits(const uint8_t* data, size_t size);

    bool isValid() const { return m_error.isEmpty() && !m_sps.isEmpty(); }
    QString error() const { return m_error; }

    QByteArray sps() const { return m_sps; }
    QByteArray pps() const { return m_pps; }
    int profile() const { return m_profile; }
    int compatibility() const { return m_compatibility; }
    int level() const { return m_level; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int chromaFormat() const { return m_chromaFormat; }
    int bitDepthLuma() const { return m_bitDepthLuma; }
    int bitDepthChroma() const { return m_bitDepthChroma; }
    // The RFC 6381 codec name of the stream, e.g. "avc1.42c01f".
    QString codec() const;

    static constexpr int kNalSps = 7;
    static constexpr int kNalPps = 8;
    // Largest picture side accepted, in pixels.
    static constexpr int kMaxSide = 8192;

private:
    bool parseSps();

    QByteArray m_sps;
    QByteArray m_pps;
    int m_profile = 0;
    int m_compatibility = 0;
    int m_level = 0;
    int m_width = 0;
    int m_height = 0;
    int m_chromaFormat = 1;
    int m_bitDepthLuma = 8;
    int m_bitDepthChroma = 8;
    QString m_error;
};
