/*
 * Splits an Annex B key frame into NAL units and decodes the SPS as far as the picture size.
 * read() keeps the first SPS and PPS found by nalUnits(), then parseSps() walks the SPS bit by bit
 * with a BitReader. SPS fields have no fixed positions, so even unneeded values must be read, in
 * order, to reach the later ones. Range errors stop the parse at once, while running out of data
 * is remembered by the reader and checked after the last field.
 */
#include "webstream/h264parameters.h"

namespace {

// Reads the bits of a NAL unit's payload, skipping emulation-prevention bytes. Reading past the
// end sets failed() and gives zeros.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool failed() const { return m_failed; }

    uint32_t bit()
    {
        // m_bit counts the unread bits of m_byte, which are taken from the highest down; at 0 the
        // next byte is loaded.
        if (m_bit == 0) {
            if (!nextByte()) {
                m_failed = true;
                return 0;
            }
        }
        --m_bit;
        return (m_byte >> m_bit) & 1u;
    }
    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 1) | bit();
        }
        return value;
    }
    // Unsigned exp-Golomb; values beyond 32 bits fail.
    uint32_t ue()
    {
        // Counts the zeros before the first 1, then reads as many bits again. For 00101 that is
        // two zeros, then 01, giving 3 + 1 = 4. The limit of 31 zeros keeps the shift below within
        // 32 bits.
        int zeros = 0;
        while (bit() == 0) {
            if (m_failed || ++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : (1u << zeros) - 1 + bits(zeros);
    }
    int32_t se()
    {
        const uint32_t code = ue();
        // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
        return (code & 1u) ? int32_t((code + 1) / 2) : -int32_t(code / 2);
    }

private:
    bool nextByte()
    {
        if (m_pos >= m_size) {
            return false;
        }
        // 00 00 03: the 03 was inserted so the payload never looks like a start code.
        if (m_zeros >= 2 && m_data[m_pos] == 3) {
            m_zeros = 0;
            if (++m_pos >= m_size) {
                return false;
            }
        }
        m_byte = m_data[m_pos++];
        m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
        m_bit = 8;
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    int m_zeros = 0;
    uint32_t m_byte = 0;
    int m_bit = 0;
    bool m_failed = false;
};

// Only moves the reader past the list; the values are dropped. Once next becomes 0 the remaining
// entries take no bits, so a first delta of -8 gives (8 - 8 + 256) % 256 = 0 and ends the reading
// after one code.
void skipScalingList(BitReader& reader, int size)
{
    int last = 8;
    int next = 8;
    for (int i = 0; i < size && !reader.failed(); ++i) {
        if (next != 0) {
            next = (last + reader.se() + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

bool isHighProfile(int profile)
{
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<H264Parameters::NalUnit> H264Parameters::nalUnits(const uint8_t* data, size_t size)
{
    std::vector<NalUnit> units;
    if (data == nullptr) {
        return units;
    }
    // Start of each payload: the byte after 00 00 01.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    for (size_t n = 0; n < starts.size(); ++n) {
        // Take 00 00 00 01 67 42 00 00 00 01 68: the payloads start at 4 and 10, so the first end
        // is 10 - 3 = 7. Trimming the zero at 6 leaves two bytes, 67 42, of type 0x67 & 0x1f = 7.
        size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : size;
        while (end > starts[n] && data[end - 1] == 0) {
            --end; // trailing zeros, or the first byte of a four-byte start code
        }
        if (end > starts[n]) {
            units.push_back(NalUnit{starts[n], end - starts[n], data[starts[n]] & 0x1f});
        }
    }
    return units;
}

H264Parameters H264Parameters::read(const uint8_t* data, size_t size)
{
    H264Parameters parameters;
    for (const NalUnit& unit : nalUnits(data, size)) {
        const QByteArray bytes(reinterpret_cast<const char*>(data + unit.offset), int(unit.size));
        // Only the first set of each kind is kept; further ones in the same key frame are ignored.
        if (unit.type == kNalSps && parameters.m_sps.isEmpty()) {
            parameters.m_sps = bytes;
        } else if (unit.type == kNalPps && parameters.m_pps.isEmpty()) {
            parameters.m_pps = bytes;
        }
    }
    if (parameters.m_sps.isEmpty() || parameters.m_pps.isEmpty()) {
        parameters.m_error = parameters.m_sps.isEmpty() ? QStringLiteral("no SPS") : QStringLiteral("no PPS");
        parameters.m_sps.clear();
        return parameters;
    }
    if (!parameters.parseSps()) {
        parameters.m_sps.clear();
    }
    return parameters;
}

bool H264Parameters::parseSps()
{
    if (m_sps.size() < 4) {
        m_error = QStringLiteral("SPS too short");
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_sps.constData());
    m_profile = bytes[1];
    m_compatibility = bytes[2];
    m_level = bytes[3];
    // The first four bytes are the NAL header, profile, compatibility flags and level; the
    // variable-length fields start after them.
    BitReader reader(bytes + 4, size_t(m_sps.size()) - 4);
    if (reader.ue() > 31) {
        m_error = QStringLiteral("SPS id out of range");
        return false;
    }
    // Other profiles do not carry these fields, so the member defaults stand: chroma format 1 and
    // 8 bits per sample.
    if (isHighProfile(m_profile)) {
        m_chromaFormat = int(reader.ue());
        if (m_chromaFormat > 3) {
            m_error = QStringLiteral("chroma format out of range");
            return false;
        }
        if (m_chromaFormat == 3) {
            reader.bit(); // separate colour planes
        }
        m_bitDepthLuma = 8 + int(reader.ue());
        m_bitDepthChroma = 8 + int(reader.ue());
        if (m_bitDepthLuma > 14 || m_bitDepthChroma > 14) {
            m_error = QStringLiteral("bit depth out of range");
            return false;
        }
        reader.bit(); // transform bypass
        if (reader.bit() != 0) {
            // The first six lists have 16 entries and the rest 64; chroma format 3 has four more
            // of the large ones.
            const int lists = m_chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists && !reader.failed(); ++i) {
                if (reader.bit() != 0) {
                    skipScalingList(reader, i < 6 ? 16 : 64);
                }
            }
        }
    }
    if (reader.ue() > 12) {
        m_error = QStringLiteral("frame number size out of range");
        return false;
    }
    const uint32_t pocType = reader.ue();
    if (pocType == 0) {
        if (reader.ue() > 12) {
            m_error = QStringLiteral("picture order size out of range");
            return false;
        }
    } else if (pocType == 1) {
        reader.bit();
        reader.se();
        reader.se();
        const uint32_t cycle = reader.ue();
        if (cycle > 255) {
            m_error = QStringLiteral("picture order cycle out of range");
            return false;
        }
        for (uint32_t i = 0; i < cycle && !reader.failed(); ++i) {
            reader.se();
        }
    } else if (pocType > 2) {
        m_error = QStringLiteral("picture order type out of range");
        return false;
    }
    reader.ue(); // reference frames
    reader.bit();
    const uint32_t widthMbs = reader.ue() + 1;
    const uint32_t heightMapUnits = reader.ue() + 1;
    const uint32_t frameMbsOnly = reader.bit();
    if (frameMbsOnly == 0) {
        reader.bit();
    }
    reader.bit();
    uint32_t crop[4] = {0, 0, 0, 0}; // left, right, top, bottom
    if (reader.bit() != 0) {
        for (uint32_t& value : crop) {
            value = reader.ue();
        }
    }
    // Reads past the end give zeros, which can pass the range checks above, so no size may be
    // computed before this test. An exp-Golomb code with too many leading zeros ends here too.
    if (reader.failed()) {
        m_error = QStringLiteral("SPS truncated");
        return false;
    }
    // Sizes are coded in 16-pixel macroblocks, and the height doubles when frameMbsOnly is 0. For
    // 120 by 68 units with frameMbsOnly 1, chroma format 1 and a bottom crop of 4, the width is
    // 1920 and the height 1088 - 2 * 4 = 1080. The 64-bit arithmetic keeps huge crop values from
    // wrapping before the range check.
    const int64_t fullWidth = int64_t(widthMbs) * 16;
    const int64_t fullHeight = int64_t(heightMapUnits) * 16 * (2 - frameMbsOnly);
    const int cropX = m_chromaFormat == 1 || m_chromaFormat == 2 ? 2 : 1;
    const int cropY = (m_chromaFormat == 1 ? 2 : 1) * int(2 - frameMbsOnly);
    const int64_t width = fullWidth - int64_t(cropX) * (int64_t(crop[0]) + crop[1]);
    const int64_t height = fullHeight - int64_t(cropY) * (int64_t(crop[2]) + crop[3]);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        m_error = QStringLiteral("picture size out of range");
        return false;
    }
    m_width = int(width);
    m_height = int(height);
    return true;
}

QString H264Parameters::codec() const
{
    // Each number is padded to two hex digits, so level 10 becomes "0a".
    return QStringLiteral("avc1.%1%2%3")
        .arg(m_profile, 2, 16, QLatin1Char('0'))
        .arg(m_compatibility, 2, 16, QLatin1Char('0'))
        .arg(m_level, 2, 16, QLatin1Char('0'));
}
