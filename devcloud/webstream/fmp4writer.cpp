#include "webstream/fmp4writer.h"

#include <vector>

namespace {

constexpr uint32_t kTrackId = 1;
// trun sample flags: a sync sample, and one that depends on others and is not a sync sample.
constexpr uint32_t kSyncSampleFlags = 0x02000000;
constexpr uint32_t kOtherSampleFlags = 0x01010000;

// Appends big-endian fields and nested boxes whose sizes are filled in when they are closed.
class BoxWriter
{
public:
    void u8(uint32_t value) { m_bytes.append(char(value & 0xff)); }
    void u16(uint32_t value)
    {
        u8(value >> 8);
        u8(value);
    }
    void u32(uint32_t value)
    {
        u16(value >> 16);
        u16(value);
    }
    void u64(uint64_t value)
    {
        u32(uint32_t(value >> 32));
        u32(uint32_t(value));
    }
    void zeros(int count) { m_bytes.append(count, '\0'); }
    void bytes(const QByteArray& data) { m_bytes.append(data); }
    void bytes(const uint8_t* data, size_t size)
    {
        m_bytes.append(reinterpret_cast<const char*>(data), int(size));
    }

    void begin(const char* type)
    {
        m_open.push_back(m_bytes.size());
        u32(0);
        m_bytes.append(type, 4);
    }
    // A full box: version and flags after the type.
    void begin(const char* type, int version, uint32_t flags)
    {
        begin(type);
        u32((uint32_t(version) << 24) | (flags & 0xffffff));
    }
    void end()
    {
        const int start = m_open.back();
        m_open.pop_back();
        put32(start, uint32_t(m_bytes.size() - start));
    }
    int size() const { return m_bytes.size(); }
    void put32(int at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            m_bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
        }
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
    std::vector<int> m_open;
};

void unityMatrix(BoxWriter& out)
{
    const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (const uint32_t value : matrix) {
        out.u32(value);
    }
}

void writeAvcC(BoxWriter& out, const H264Parameters& parameters)
{
    out.begin("avcC");
    out.u8(1);
    out.u8(uint32_t(parameters.profile()));
    out.u8(uint32_t(parameters.compatibility()));
    out.u8(uint32_t(parameters.level()));
    out.u8(0xfc | 3); // four-byte NAL lengths
    out.u8(0xe0 | 1); // one SPS
    out.u16(uint32_t(parameters.sps().size()));
    out.bytes(parameters.sps());
    out.u8(1); // one PPS
    out.u16(uint32_t(parameters.pps().size()));
    out.bytes(parameters.pps());
    if (parameters.profile() == 100 || parameters.profile() == 110 || parameters.profile() == 122 ||
        parameters.profile() == 144) {
        out.u8(0xfc | uint32_t(parameters.chromaFormat()));
        out.u8(0xf8 | uint32_t(parameters.bitDepthLuma() - 8));
        out.u8(0xf8 | uint32_t(parameters.bitDepthChroma() - 8));
        out.u8(0); // no SPS extensions
    }
    out.end();
}

void writeSampleEntry(BoxWriter& out, const H264Parameters& parameters)
{
    out.begin("avc1");
    out.zeros(6);
    out.u16(1); // data reference index
    out.zeros(16);
    out.u16(uint32_t(parameters.width()));
    out.u16(uint32_t(parameters.height()));
    out.u32(0x00480000); // 72 dpi
    out.u32(0x00480000);
    out.u32(0);
    out.u16(1);    // frames per sample
    out.zeros(32); // compressor name
    out.u16(0x18); // depth
    out.u16(0xffff);
    writeAvcC(out, parameters);
    out.end();
}

} // namespace

QByteArray Fmp4Writer::initSegment(const uint8_t* keyFrame, size_t size)
{
    m_parameters = H264Parameters::read(keyFrame, size);
    m_sequence = 1;
    m_decodeTime = 0;
    m_error = m_parameters.error();
    if (!m_parameters.isValid()) {
        return QByteArray();
    }
    const H264Parameters& p = m_parameters;
    BoxWriter out;
    out.begin("ftyp");
    out.bytes(QByteArrayLiteral("isom"));
    out.u32(0x200);
    out.bytes(QByteArrayLiteral("isomiso6avc1mp41"));
    out.end();

    out.begin("moov");
    out.begin("mvhd", 0, 0);
    out.u32(0); // creation and modification time
    out.u32(0);
    out.u32(kTimescale);
    out.u32(0);          // duration: unknown, given by the fragments
    out.u32(0x00010000); // rate
    out.u16(0x0100);     // volume
    out.zeros(10);
    unityMatrix(out);
    out.zeros(24);
    out.u32(kTrackId + 1); // next track id
    out.end();

    out.begin("trak");
    out.begin("tkhd", 0, 3); // enabled, in the movie
    out.u32(0);
    out.u32(0);
    out.u32(kTrackId);
    out.u32(0);
    out.u32(0); // duration
    out.zeros(8);
    out.u16(0); // layer
    out.u16(0); // alternate group
    out.u16(0); // volume
    out.u16(0);
    unityMatrix(out);
    out.u32(uint32_t(p.width()) << 16);
    out.u32(uint32_t(p.height()) << 16);
    out.end();

    out.begin("mdia");
    out.begin("mdhd", 0, 0);
    out.u32(0);
    out.u32(0);
    out.u32(kTimescale);
    out.u32(0);
    out.u16(0x55c4); // "und"
    out.u16(0);
    out.end();
    out.begin("hdlr", 0, 0);
    out.u32(0);
    out.bytes(QByteArrayLiteral("vide"));
    out.zeros(12);
    out.bytes(QByteArray("Screen", 7)); // with its terminating zero
    out.end();
    out.begin("minf");
    out.begin("vmhd", 0, 1);
    out.zeros(8);
    out.end();
    out.begin("dinf");
    out.begin("dref", 0, 0);
    out.u32(1);
    out.begin("url ", 0, 1); // the data is in this file
    out.end();
    out.end();
    out.end();
    out.begin("stbl");
    out.begin("stsd", 0, 0);
    out.u32(1);
    writeSampleEntry(out, p);
    out.end();
    for (const char* empty : {"stts", "stsc", "stco"}) {
        out.begin(empty, 0, 0);
        out.u32(0);
        out.end();
    }
    out.begin("stsz", 0, 0);
    out.u32(0);
    out.u32(0);
    out.end();
    out.end(); // stbl
    out.end(); // minf
    out.end(); // mdia
    out.end(); // trak

    out.begin("mvex");
    out.begin("trex", 0, 0);
    out.u32(kTrackId);
    out.u32(1); // sample description
    out.u32(0);
    out.u32(0);
    out.u32(0);
    out.end();
    out.end();
    out.end(); // moov
    return out.take();
}

QByteArray Fmp4Writer::fragment(const uint8_t* data, size_t size, bool keyFrame, uint32_t duration)
{
    if (!hasTrack()) {
        return QByteArray();
    }
    BoxWriter sample;
    for (const H264Parameters::NalUnit& unit : H264Parameters::nalUnits(data, size)) {
        // Parameter sets (7, 8), delimiters (9), end of sequence or stream (10, 11) and filler (12)
        // stay out: the init segment's avcC carries the parameters.
        if (unit.type >= 7 && unit.type <= 12) {
            continue;
        }
        sample.u32(uint32_t(unit.size));
        sample.bytes(data + unit.offset, unit.size);
    }
    if (sample.size() == 0) {
        return QByteArray();
    }
    const QByteArray payload = sample.take();

    BoxWriter out;
    out.begin("moof");
    out.begin("mfhd", 0, 0);
    out.u32(m_sequence);
    out.end();
    out.begin("traf");
    out.begin("tfhd", 0, 0x020000); // offsets from the moof
    out.u32(kTrackId);
    out.end();
    out.begin("tfdt", 1, 0);
    out.u64(m_decodeTime);
    out.end();
    out.begin("trun", 0, 0x000701); // data offset; duration, size and flags of each sample
    out.u32(1);
    const int dataOffsetAt = out.size();
    out.u32(0);
    out.u32(duration);
    out.u32(uint32_t(payload.size()));
    out.u32(keyFrame ? kSyncSampleFlags : kOtherSampleFlags);
    out.end();
    out.end(); // traf
    out.end(); // moof
    out.put32(dataOffsetAt, uint32_t(out.size() + 8));
    out.begin("mdat");
    out.bytes(payload);
    out.end();

    ++m_sequence;
    m_decodeTime += duration;
    return out.take();
}
