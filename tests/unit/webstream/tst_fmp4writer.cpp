/*
 * Tests the writer that turns H.264 access units into fragmented MP4. The initSegment call reads
 * the parameter sets of a key frame and returns the ftyp and moov boxes; each fragment call then
 * returns one moof and mdat pair. It has to succeed before fragment returns anything, and calling
 * it again restarts numbering and time. Parameter sets built bit by bit make the exact output
 * predictable, and small box readers pick the fields out of it. The last test encodes real
 * pictures instead and reads the finished file back through a probe.
 */
#include "devices/h264encoder.h"
#include "support/mp4probe.h"
#include "webstream/fmp4writer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// Writes H.264 syntax elements, for parameter sets made by hand.
class BitWriter
{
public:
    // Appends the lowest `count` bits, highest first: bits(5, 4) gives 0101. A count of 0 appends
    // nothing, which ue(0) relies on.
    void bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_bits.push_back((value >> i) & 1u);
        }
    }
    // Unsigned exp-Golomb code: value + 1 in binary, preceded by one zero for each bit after its
    // leading 1. For 2 the code is 11 in binary, so 011 is written; for 0 it is the single bit 1.
    // The value must stay below the largest uint32_t, or adding 1 would wrap to 0.
    void ue(uint32_t value)
    {
        const uint32_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1) {
            ++length;
        }
        bits(0, length);
        bits(code, length + 1);
    }
    // The bits with the stop bit, as bytes; 00 00 0x gets its emulation-prevention byte.
    QByteArray bytes() const
    {
        // Works on a copy, so the writer itself gains no stop bit and can be read again.
        std::vector<int> all = m_bits;
        all.push_back(1);
        while (all.size() % 8 != 0) {
            all.push_back(0);
        }
        QByteArray raw;
        for (size_t i = 0; i < all.size(); i += 8) {
            int byte = 0;
            for (size_t b = 0; b < 8; ++b) {
                byte = (byte << 1) | all[i + b];
            }
            raw.append(char(byte));
        }
        QByteArray escaped;
        int zeros = 0;
        for (const char c : raw) {
            // Two zero bytes followed by 0 to 3 could be taken for a start code or an escape. So
            // 00 00 01 becomes 00 00 03 01. The inserted byte ends the run of zeros, and the byte
            // after it is counted afresh.
            if (zeros >= 2 && uint8_t(c) <= 3) {
                escaped.append('\x03');
                zeros = 0;
            }
            escaped.append(c);
            zeros = c == 0 ? zeros + 1 : 0;
        }
        return escaped;
    }

private:
    std::vector<int> m_bits;
};

// An SPS NAL (header byte included) for a picture of widthMbs x heightMbs macroblocks, cropped
// by the given luma pixels on the right and at the bottom (4:2:0, progressive).
QByteArray makeSps(int profile, int level, int widthMbs, int heightMbs, int cropRight, int cropBottom)
{
    BitWriter w;
    w.ue(0); // id
    // These fields exist only in the high profiles. Written for baseline, they would shift every
    // field after them and the size would be misread.
    if (profile == 100) {
        w.ue(1); // 4:2:0
        w.ue(0); // 8-bit luma
        w.ue(0); // 8-bit chroma
        w.bits(0, 1);
        w.bits(0, 1); // no scaling matrices
    }
    w.ue(0); // frame numbers of 4 bits
    // Type 2 takes no further fields; the other types would need more syntax elements here.
    w.ue(2); // picture order type 2
    w.ue(1); // one reference frame
    w.bits(0, 1);
    // Sizes are stored minus one, in macroblocks of 16 pixels: 45 is written as 44 and means 720
    // pixels.
    w.ue(uint32_t(widthMbs - 1));
    w.ue(uint32_t(heightMbs - 1));
    w.bits(1, 1); // frames only
    w.bits(1, 1);
    const bool crop = cropRight != 0 || cropBottom != 0;
    w.bits(crop ? 1 : 0, 1);
    if (crop) {
        w.ue(0);
        // The order is left, right, top, bottom, in units of two luma pixels for 4:2:0. A crop of
        // 8 is written as 4, so crops must be even; an odd one would lose a pixel.
        w.ue(uint32_t(cropRight / 2));
        w.ue(0);
        w.ue(uint32_t(cropBottom / 2));
    }
    w.bits(0, 1); // no VUI
    QByteArray sps;
    // The NAL header, profile, constraint flags and level are put in front as plain bytes. They
    // skip the escaping, which holds because the values used here never put two zero bytes in a
    // row.
    sps.append(char(0x67));
    sps.append(char(profile));
    sps.append(char(profile == 66 ? 0xc0 : 0x00));
    sps.append(char(level));
    return sps + w.bytes();
}

const QByteArray kPps = QByteArray::fromHex("68ce3c80");
const QByteArray kStart = QByteArray::fromHex("00000001");

// Builds the byte-stream form, in which a start code precedes each NAL. The writer has to turn
// this into length-prefixed NALs.
QByteArray accessUnit(const QList<QByteArray>& nals)
{
    QByteArray unit;
    for (const QByteArray& nal : nals) {
        unit += kStart + nal;
    }
    return unit;
}

// The contents of the first box of `type` along `path` ("moov/trak/tkhd"), or empty.
QByteArray box(const QByteArray& data, const QString& path)
{
    QByteArray level = data;
    // Each path part is looked up among the boxes of the current level, the first match wins, and
    // its contents become the next level.
    for (const QString& type : path.split(QLatin1Char('/'))) {
        int at = 0;
        QByteArray found;
        while (at + 8 <= level.size()) {
            const uint32_t size = (uint32_t(uint8_t(level[at])) << 24) |
                                  (uint32_t(uint8_t(level[at + 1])) << 16) |
                                  (uint32_t(uint8_t(level[at + 2])) << 8) | uint32_t(uint8_t(level[at + 3]));
            // A size below 8 would not even cover the header, and 0 would keep the loop on the
            // same box forever. A size past the end would reach outside the data. Either way the
            // result is empty and the calling test fails.
            if (size < 8 || at + int(size) > level.size()) {
                return QByteArray();
            }
            if (level.mid(at + 4, 4) == type.toLatin1()) {
                found = level.mid(at + 8, int(size) - 8);
                break;
            }
            at += int(size);
        }
        if (found.isNull()) {
            return QByteArray();
        }
        // A sample description's entries follow its header; an avc1 entry's boxes its 78 bytes.
        level = type == QLatin1String("stsd")   ? found.mid(8)
                : type == QLatin1String("avc1") ? found.mid(78)
                                                : found;
    }
    return level;
}

// Each byte passes through uint8_t first, because a signed char of 0x80 or more would fill the
// upper bits with ones. Four bytes must exist from `at` on.
uint32_t be32(const QByteArray& data, int at)
{
    return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
           (uint32_t(uint8_t(data[at + 2])) << 8) | uint32_t(uint8_t(data[at + 3]));
}

QImage screen(int width, int height, int frame)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 200));
    QPainter painter(&image);
    // The bar moves 8 pixels to the right per frame, so successive pictures differ and the encoder
    // has a change to code.
    painter.fillRect(QRect(frame * 8, height / 3, width / 4, height / 4), Qt::yellow);
    return image;
}

} // namespace

class TestFmp4Writer : public QObject
{
    Q_OBJECT

private slots:
    void parametersOfHandMadeSps_data();
    void parametersOfHandMadeSps();
    void initSegmentBoxes();
    void fragmentsAreNumberedAndTimed();
    void badKeyFramesGiveNoTrack_data();
    void badKeyFramesGiveNoTrack();
    void encodedStreamReadsBack_data();
    void encodedStreamReadsBack();
};

void TestFmp4Writer::parametersOfHandMadeSps_data()
{
    QTest::addColumn<QByteArray>("sps");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("codec");
    // The size is macroblocks times 16, less the crop: 45 x 16 = 720 and 80 x 16 = 1280. Below, 68
    // x 16 - 8 = 1080 and 26 x 16 - 10 = 406. The codec string is profile, constraint flags and
    // level in hex: 66, 0xc0 and 31 give 42c01f.
    QTest::newRow("720 x 1280, baseline") << makeSps(66, 31, 45, 80, 0, 0) << 720 << 1280 << "avc1.42c01f";
    QTest::newRow("1920 x 1080, cropped") << makeSps(66, 40, 120, 68, 0, 8) << 1920 << 1080 << "avc1.42c028";
    QTest::newRow("406 x 230, high") << makeSps(100, 30, 26, 15, 10, 10) << 406 << 230 << "avc1.64001e";
}

void TestFmp4Writer::parametersOfHandMadeSps()
{
    QFETCH(QByteArray, sps);
    // A delimiter comes first, so the parameter sets must be found by their NAL type and not by
    // their position.
    const QByteArray unit = accessUnit({QByteArray::fromHex("0910"), sps, kPps, QByteArray::fromHex("6588")});
    const H264Parameters parameters =
        H264Parameters::read(reinterpret_cast<const uint8_t*>(unit.constData()), size_t(unit.size()));
    QVERIFY2(parameters.isValid(), qPrintable(parameters.error()));
    // QTEST compares with the named column of the current row, so these three need no QFETCH.
    QTEST(parameters.width(), "width");
    QTEST(parameters.height(), "height");
    QTEST(parameters.codec(), "codec");
    // The sets come back byte for byte, with the NAL header and escapes but without the start
    // code.
    QCOMPARE(parameters.sps(), sps);
    QCOMPARE(parameters.pps(), kPps);
}

void TestFmp4Writer::initSegmentBoxes()
{
    const QByteArray sps = makeSps(66, 31, 45, 80, 0, 0);
    const QByteArray unit = accessUnit({sps, kPps, QByteArray::fromHex("65888480")});
    Fmp4Writer writer;
    const QByteArray init =
        writer.initSegment(reinterpret_cast<const uint8_t*>(unit.constData()), size_t(unit.size()));
    QVERIFY2(!init.isEmpty(), qPrintable(writer.error()));
    QCOMPARE(init.mid(4, 4), QByteArray("ftyp"));
    // The length is given because the literal contains zero bytes: brand 4, minor version 4, four
    // compatible brands 16.
    QCOMPARE(box(init, "ftyp"), QByteArray("isom\0\0\2\0isomiso6avc1mp41", 24));
    // Version 0: times, track 1, reserved, duration, ...; the size in 16.16 at the end.
    const QByteArray tkhd = box(init, "moov/trak/tkhd");
    QCOMPARE(tkhd.size(), 84);
    QCOMPARE(be32(tkhd, 0), 3u);
    QCOMPARE(be32(tkhd, 12), 1u);
    // Sizes are 16.16 fixed point, so the whole pixels sit in the upper 16 bits.
    QCOMPARE(be32(tkhd, 76), 720u << 16);
    QCOMPARE(be32(tkhd, 80), 1280u << 16);
    // In version 0, the version and flags and two 4-byte times come first, which puts the
    // timescale at byte 12.
    QCOMPARE(be32(box(init, "moov/mvhd"), 12), Fmp4Writer::kTimescale);
    QCOMPARE(be32(box(init, "moov/trak/mdia/mdhd"), 12), Fmp4Writer::kTimescale);
    QCOMPARE(box(init, "moov/trak/mdia/hdlr").mid(8, 4), QByteArray("vide"));
    // Track 1 with sample description 1, and zero for the default duration, size and flags. Each
    // fragment therefore has to state these three itself.
    QCOMPARE(box(init, "moov/mvex/trex"), QByteArray::fromHex("00000000"
                                                              "00000001"
                                                              "00000001"
                                                              "00000000"
                                                              "00000000"
                                                              "00000000"));
    // Skips the box's 8-byte header fields and the first entry's own size and type were not
    // removed by that, so only the fixed offsets below are read.
    const QByteArray avc1 = box(init, "moov/trak/mdia/minf/stbl/stsd").mid(8, 78);
    QCOMPARE(uint16_t((uint8_t(avc1[24]) << 8) | uint8_t(avc1[25])), uint16_t(720));
    QCOMPARE(uint16_t((uint8_t(avc1[26]) << 8) | uint8_t(avc1[27])), uint16_t(1280));
    // avcC: version 1, profile, compatibility, level, 4-byte lengths, one SPS, one PPS.
    QByteArray avcC = QByteArray::fromHex("0142c01fffe1");
    // The SPS length is a 16-bit big-endian number, high byte first.
    avcC += char(sps.size() >> 8);
    avcC += char(sps.size());
    avcC += sps;
    avcC += QByteArray::fromHex("010004") + kPps;
    QCOMPARE(box(init, "moov/trak/mdia/minf/stbl/stsd/avc1/avcC"), avcC);
    // Version and flags followed by an entry count of 0. The sample tables stay empty because the
    // samples are described in the fragments.
    for (const char* empty : {"stts", "stsc", "stco"}) {
        QCOMPARE(box(init, QStringLiteral("moov/trak/mdia/minf/stbl/") + empty), QByteArray(8, '\0'));
    }
}

void TestFmp4Writer::fragmentsAreNumberedAndTimed()
{
    const QByteArray key = accessUnit(
        {QByteArray::fromHex("0910"), makeSps(66, 31, 45, 80, 0, 0), kPps, QByteArray::fromHex("65888480")});
    // Two slices in one access unit, one after a three-byte and one after a four-byte start code.
    // Both forms must be recognised, and each slice must get a 4-byte length of 3.
    const QByteArray delta = QByteArray::fromHex("000001419a80") + QByteArray::fromHex("00000001419a81");
    Fmp4Writer writer;
    QVERIFY(
        !writer.initSegment(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size())).isEmpty());
    struct Step
    {
        // Only a reference, so the units must outlive the list of steps, as the locals above do.
        const QByteArray& unit;
        bool key;
        uint32_t duration;
        QByteArray sample; // the mdat's contents
        uint32_t flags;
    };
    // The key sample holds the slice alone: the delimiter and the parameter sets are left out,
    // since the latter are already in the init segment. The flags mark it as independent, and the
    // two others as dependent and not a sync point.
    const std::vector<Step> steps = {
        {key, true, 40, QByteArray::fromHex("0000000465888480"), 0x02000000},
        {delta, false, 10,
         QByteArray::fromHex("00000003419a80"
                             "00000003419a81"),
         0x01010000},
        {delta, false, 25,
         QByteArray::fromHex("00000003419a80"
                             "00000003419a81"),
         0x01010000},
    };
    // The expected decode time is the sum of the durations before a fragment: 0, 40 and 50, with
    // 75 at the end.
    uint64_t time = 0;
    uint32_t sequence = 1;
    for (const Step& step : steps) {
        const QByteArray fragment = writer.fragment(reinterpret_cast<const uint8_t*>(step.unit.constData()),
                                                    size_t(step.unit.size()), step.key, step.duration);
        QCOMPARE(fragment.mid(4, 4), QByteArray("moof"));
        QCOMPARE(box(fragment, "moof/mfhd"),
                 QByteArray::fromHex("00000000") +
                     QByteArray::fromHex(QByteArray::number(sequence, 16).rightJustified(8, '0')));
        const QByteArray tfdt = box(fragment, "moof/traf/tfdt");
        QCOMPARE(tfdt.size(), 12);
        QCOMPARE(uint8_t(tfdt[0]), uint8_t(1));
        // Version 1 stores the time in 64 bits, read here as two 32-bit halves.
        QCOMPARE((uint64_t(be32(tfdt, 4)) << 32) | be32(tfdt, 8), time);
        // The flag makes the start of the moof the base for data offsets, which is why the offset
        // in trun is checked against the size of the moof.
        QCOMPARE(box(fragment, "moof/traf/tfhd"), QByteArray::fromHex("00020000"
                                                                      "00000001"));
        const QByteArray trun = box(fragment, "moof/traf/trun");
        QCOMPARE(trun.size(), 24);
        // The flags announce a data offset and, per sample, duration, size and flags. With one
        // sample that makes 4 + 4 + 4 + 12 = 24 bytes.
        QCOMPARE(be32(trun, 0), 0x000701u);
        QCOMPARE(be32(trun, 4), 1u);
        const uint32_t moofSize = be32(fragment, 0);
        QCOMPARE(be32(trun, 8), moofSize + 8); // the sample right after the mdat's header
        QCOMPARE(be32(trun, 12), step.duration);
        QCOMPARE(be32(trun, 16), uint32_t(step.sample.size()));
        QCOMPARE(be32(trun, 20), step.flags);
        QCOMPARE(fragment.mid(int(moofSize) + 4, 4), QByteArray("mdat"));
        QCOMPARE(fragment.mid(int(moofSize) + 8), step.sample);
        time += step.duration;
        ++sequence;
        // This is the number of the next fragment, so it is already 2 after the first.
        QCOMPARE(writer.sequenceNumber(), sequence);
        QCOMPARE(writer.decodeTime(), time);
    }
    // Only delimiters and parameter sets: no picture, no fragment.
    const QByteArray none = accessUnit({QByteArray::fromHex("0910"), kPps});
    QVERIFY(
        writer.fragment(reinterpret_cast<const uint8_t*>(none.constData()), size_t(none.size()), false, 10)
            .isEmpty());
    // The refused unit has used up no number, so the sequence stays without a gap.
    QCOMPARE(writer.sequenceNumber(), sequence);
    // A new track starts from the beginning.
    QVERIFY(
        !writer.initSegment(reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size())).isEmpty());
    QCOMPARE(writer.sequenceNumber(), 1u);
    QCOMPARE(writer.decodeTime(), uint64_t(0));
}

void TestFmp4Writer::badKeyFramesGiveNoTrack_data()
{
    const QByteArray sps = makeSps(66, 31, 45, 80, 0, 0);
    const QByteArray slice = QByteArray::fromHex("65888480");
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no start code") << sps + kPps + slice;
    QTest::newRow("no SPS") << accessUnit({kPps, slice});
    QTest::newRow("no PPS") << accessUnit({sps, slice});
    QTest::newRow("SPS of three bytes") << accessUnit({sps.left(3), kPps, slice});
    // Four header bytes and two of payload: the first nine bits hold the fields before the width,
    // so the data breaks off inside the width.
    QTest::newRow("truncated SPS") << accessUnit({sps.left(6), kPps, slice});
    // 600 macroblocks would be 9600 pixels wide.
    QTest::newRow("picture too large") << accessUnit({makeSps(66, 31, 600, 80, 0, 0), kPps, slice});
    // Two macroblocks are 32 pixels, and cropping 32 leaves a width of 0.
    QTest::newRow("cropped to nothing") << accessUnit({makeSps(66, 31, 2, 2, 32, 0), kPps, slice});
    // Without the escape bytes, 64 zero bits follow the level. No 32-bit exp-Golomb value has that
    // many leading zeros, so the reader has to give up.
    QTest::newRow("exp-Golomb overflow")
        << accessUnit({QByteArray::fromHex("6742c01f000003000003000003000080"), kPps, slice});
}

void TestFmp4Writer::badKeyFramesGiveNoTrack()
{
    QFETCH(QByteArray, unit);
    const auto* data = reinterpret_cast<const uint8_t*>(unit.constData());
    Fmp4Writer writer;
    QVERIFY(writer.initSegment(data, size_t(unit.size())).isEmpty());
    QVERIFY(!writer.error().isEmpty());
    QVERIFY(!writer.hasTrack());
    // A failed init leaves the writer without a track, so even a unit marked as a key frame gives
    // no fragment and the numbering stays at 1.
    QVERIFY(writer.fragment(data, size_t(unit.size()), true, 10).isEmpty());
    QCOMPARE(writer.sequenceNumber(), 1u);
}

void TestFmp4Writer::encodedStreamReadsBack_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("portrait") << QSize(720, 1280);
    QTest::newRow("landscape") << QSize(1280, 720);
    // Neither side is a multiple of 16, so the coded picture is larger and the true size has to
    // come back through the crop fields.
    QTest::newRow("cropped") << QSize(406, 230);
}

void TestFmp4Writer::encodedStreamReadsBack()
{
    QFETCH(QSize, size);
    H264Encoder encoder;
    QVERIFY(encoder.open(size.width(), size.height(), 2000, 25));
    Fmp4Writer writer;
    QByteArray file;
    constexpr int kFrames = 12;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<H264Encoder::Packet> packets;
        QVERIFY(encoder.encode(screen(size.width(), size.height(), i), QRect(QPoint(0, 0), size), i == 0,
                               packets));
        // One picture in, one packet out: the code below reads only packets[0], and the frame
        // counts at the end depend on it.
        QCOMPARE(packets.size(), size_t(1));
        const auto* data = reinterpret_cast<const uint8_t*>(packets[0].data.constData());
        if (i == 0) {
            QVERIFY(packets[0].keyFrame);
            // The init segment goes to the front of the file once. The same packet is then written
            // as the first fragment too, since the init segment holds no picture.
            file += writer.initSegment(data, size_t(packets[0].data.size()));
            QVERIFY2(writer.hasTrack(), qPrintable(writer.error()));
            QCOMPARE(writer.parameters().width(), size.width());
            QCOMPARE(writer.parameters().height(), size.height());
            QVERIFY(writer.parameters().codec().startsWith(QLatin1String("avc1.42")));
        }
        file += writer.fragment(data, size_t(packets[0].data.size()), packets[0].keyFrame, 40);
    }
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("stream.mp4")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), qint64(file.size()));
    // Closed before the probe opens it, so that buffered bytes are in the file.
    out.close();
    const Mp4Probe probe = Mp4Probe::read(out.fileName());
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.size, size);
    QCOMPARE(probe.packets, kFrames);
    // Twelve packets show that every fragment was found, twelve decoded pictures that the samples
    // and parameter sets fit together. The single key frame matches the one requested for the
    // first picture.
    QCOMPARE(probe.decoded, kFrames);
    QCOMPARE(probe.keyFrames, 1);
}

// Drawing a plain rectangle into a QImage needs no window or font, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestFmp4Writer)

#include "tst_fmp4writer.moc"
