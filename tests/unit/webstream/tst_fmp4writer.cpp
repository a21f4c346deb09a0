/*
 * Encodes a small moving picture with H264Encoder, wraps its access units with Fmp4Writer and
 * checks the resulting MP4 bytes. Two tests take the boxes apart by hand with box() and be32(),
 * comparing fields at fixed offsets; another writes the whole stream to a file and lets Mp4Probe
 * read and decode it. The writer has to be given a key frame through initSegment() before
 * fragment() yields anything, and it carries the sequence number and decode time from one fragment
 * to the next.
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

// The contents of the first box of `type` along `path` ("moov/trak/tkhd"), or empty.
QByteArray box(const QByteArray& data, const QString& path)
{
    // Each round of the outer loop searches one level for one path element and then makes that
    // box's contents the next level, so "moov/trak" finds the first trak inside the first moov.
    QByteArray level = data;
    for (const QString& type : path.split(QLatin1Char('/'))) {
        int at = 0;
        QByteArray found;
        while (at + 8 <= level.size()) {
            const uint32_t size = (uint32_t(uint8_t(level[at])) << 24) |
                                  (uint32_t(uint8_t(level[at + 1])) << 16) |
                                  (uint32_t(uint8_t(level[at + 2])) << 8) | uint32_t(uint8_t(level[at + 3]));
            // A size below 8 cannot cover the box's own header, and a size of 0 would keep the
            // loop at the same place for ever. A box reaching past its parent also ends the
            // search, with an empty result.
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

uint32_t be32(const QByteArray& data, int at)
{
    // The caller has to make sure that four bytes follow `at`. The uint8_t casts keep a byte of
    // 0x80 or more from being sign-extended into the higher bits.
    return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
           (uint32_t(uint8_t(data[at + 2])) << 8) | uint32_t(uint8_t(data[at + 3]));
}

QImage screen(int width, int height, int frame)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 200));
    QPainter painter(&image);
    // The rectangle moves 8 pixels to the right per frame, so that successive pictures differ and
    // the encoder has something to code.
    painter.fillRect(QRect(frame * 8, height / 3, width / 4, height / 4), Qt::yellow);
    return image;
}

// Access units of x264 (one key frame, then pictures that depend on it) of a moving picture.
std::vector<H264Encoder::Packet> encodedStream(QSize size, int frames)
{
    H264Encoder encoder;
    std::vector<H264Encoder::Packet> stream;
    // A failure to open or encode gives an empty stream, which is why the tests compare its size
    // with the number of frames before they index into it.
    if (!encoder.open(size.width(), size.height(), 2000, 25)) {
        return stream;
    }
    for (int i = 0; i < frames; ++i) {
        std::vector<H264Encoder::Packet> packets;
        if (!encoder.encode(screen(size.width(), size.height(), i), QRect(QPoint(0, 0), size), i == 0,
                            packets)) {
            return {};
        }
        stream.insert(stream.end(), packets.begin(), packets.end());
    }
    return stream;
}

const uint8_t* bytes(const QByteArray& data)
{
    // The pointer is borrowed, so it is good only while `data` lives unchanged; a temporary lasts
    // to the end of the full expression, long enough for a call's arguments.
    return reinterpret_cast<const uint8_t*>(data.constData());
}

// The NAL unit types of a sample (four-byte lengths, as the avcC announces).
QList<int> sampleNalTypes(const QByteArray& sample)
{
    QList<int> types;
    for (int at = 0; at + 4 < sample.size();) {
        const int length = int(be32(sample, at));
        // A broken length turns the whole result into -1, which callers look for. A length of 2^31
        // or more becomes negative as an int and is caught here too.
        if (length <= 0 || at + 4 + length > sample.size()) {
            return {-1};
        }
        // The low five bits of the first byte hold the type: 0x67 gives 7, an SPS.
        types.append(uint8_t(sample[at + 4]) & 0x1f);
        at += 4 + length;
    }
    return types;
}

} // namespace

class TestFmp4Writer : public QObject
{
    Q_OBJECT

private slots:
    void initSegmentDescribesTheTrack();
    void fragmentsAreNumberedAndTimed();
    void badKeyFramesGiveNoTrack_data();
    void badKeyFramesGiveNoTrack();
    void encodedStreamReadsBack_data();
    void encodedStreamReadsBack();
};

void TestFmp4Writer::initSegmentDescribesTheTrack()
{
    const std::vector<H264Encoder::Packet> stream = encodedStream(QSize(720, 1280), 1);
    QCOMPARE(stream.size(), size_t(1));
    const QByteArray& key = stream[0].data;
    Fmp4Writer writer;
    const QByteArray init = writer.initSegment(bytes(key), size_t(key.size()));
    QVERIFY2(!init.isEmpty(), qPrintable(writer.error()));
    QVERIFY(writer.hasTrack());
    QCOMPARE(init.mid(4, 4), QByteArray("ftyp"));
    QVERIFY(!box(init, "moov/mvex/trex").isEmpty()); // fragments follow
    QVERIFY(box(init, "moof").isEmpty());            // and none is in the init segment
    const QByteArray tkhd = box(init, "moov/trak/tkhd");
    // The last eight bytes of a tkhd are width and height in 16.16 fixed point, so 720 is stored
    // as 720 * 65536.
    QCOMPARE(be32(tkhd, tkhd.size() - 8), 720u << 16);
    QCOMPARE(be32(tkhd, tkhd.size() - 4), 1280u << 16);
    // Offset 12 holds for a version 0 mdhd: version and flags, creation time and modification time
    // take four bytes each before the timescale.
    QCOMPARE(be32(box(init, "moov/trak/mdia/mdhd"), 12), Fmp4Writer::kTimescale);
    QCOMPARE(box(init, "moov/trak/mdia/hdlr").mid(8, 4), QByteArray("vide"));
    QCOMPARE(be32(box(init, "moov/trak/mdia/minf/stbl/stsz"), 8), 0u); // no samples in the moov
    // avcC: version 1, then the SPS's profile, compatibility and level, which name the codec.
    const QByteArray avcC = box(init, "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
    QCOMPARE(uint8_t(avcC[0]), uint8_t(1));
    QCOMPARE(writer.codec(), QStringLiteral("avc1.") + QString::fromLatin1(avcC.mid(1, 3).toHex()));
    QVERIFY(writer.codec().startsWith(QLatin1String("avc1.42")));
    QCOMPARE(writer.width(), 720);
    QCOMPARE(writer.height(), 1280);
    // The track's parameter sets are the key frame's: its SPS is the one in the avcC.
    const QByteArray sps = avcC.mid(8, (uint8_t(avcC[6]) << 8) | uint8_t(avcC[7]));
    // Bytes 6 and 7 of the avcC give the length of the first SPS, which starts at byte 8; type 7
    // confirms that the cut was made in the right place.
    QCOMPARE(uint8_t(sps[0]) & 0x1f, 7);
    QVERIFY(writer.trackParameters().contains(sps));
    QVERIFY(key.contains(sps));
}

void TestFmp4Writer::fragmentsAreNumberedAndTimed()
{
    const std::vector<H264Encoder::Packet> stream = encodedStream(QSize(320, 240), 4);
    QCOMPARE(stream.size(), size_t(4));
    Fmp4Writer writer;
    QVERIFY(!writer.initSegment(bytes(stream[0].data), size_t(stream[0].data.size())).isEmpty());
    // Uneven durations show that each one is added up: the fragments start at 0, 40, 50 and 75,
    // and the time after the last is 1075.
    const uint32_t durations[] = {40, 10, 25, 1000};
    uint64_t time = 0;
    uint32_t sequence = 1;
    for (size_t i = 0; i < stream.size(); ++i) {
        const QByteArray fragment = writer.fragment(bytes(stream[i].data), size_t(stream[i].data.size()),
                                                    stream[i].keyFrame, durations[i]);
        QCOMPARE(fragment.mid(4, 4), QByteArray("moof"));
        QCOMPARE(be32(box(fragment, "moof/mfhd"), 4), sequence);
        QVERIFY(be32(box(fragment, "moof/traf/tfhd"), 0) & 0x020000); // offsets from the moof
        const QByteArray tfdt = box(fragment, "moof/traf/tfdt");
        const uint64_t decodeTime =
            uint8_t(tfdt[0]) == 1 ? (uint64_t(be32(tfdt, 4)) << 32) | be32(tfdt, 8) : be32(tfdt, 4);
        QCOMPARE(decodeTime, time);
        const QByteArray trun = box(fragment, "moof/traf/trun");
        QCOMPARE(be32(trun, 4), 1u); // one sample
        const QByteArray sample = box(fragment, "mdat");
        const QList<int> types = sampleNalTypes(sample);
        QVERIFY(!types.isEmpty());
        // Parameter sets (types 7 and 8) are in the avcC and must not be repeated in the sample;
        // -1 would mean that the lengths do not add up.
        QVERIFY2(!types.contains(7) && !types.contains(8) && !types.contains(-1),
                 qPrintable(QString::number(i)));
        QVERIFY(types.contains(stream[i].keyFrame ? 5 : 1));
        time += durations[i];
        ++sequence;
        // Both expected values were moved on first, because the writer reports the number and
        // start time of the next fragment, not of the one just written.
        QCOMPARE(writer.sequenceNumber(), sequence);
        QCOMPARE(writer.decodeTime(), time);
    }
    // Nothing but parameter sets: no picture, no fragment.
    QVERIFY(
        writer.fragment(bytes(writer.trackParameters()), size_t(writer.trackParameters().size()), false, 10)
            .isEmpty());
    QCOMPARE(writer.sequenceNumber(), sequence);
    // A new track starts from the beginning.
    QVERIFY(!writer.initSegment(bytes(stream[0].data), size_t(stream[0].data.size())).isEmpty());
    QCOMPARE(writer.sequenceNumber(), 1u);
    QCOMPARE(writer.decodeTime(), uint64_t(0));
}

void TestFmp4Writer::badKeyFramesGiveNoTrack_data()
{
    const std::vector<H264Encoder::Packet> stream = encodedStream(QSize(320, 240), 2);
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("no start code") << QByteArray::fromHex("6742c01f8c8d40");
    QTest::newRow("no SPS: a picture that is no key frame") << stream.at(1).data;
    QTest::newRow("parameter sets cut short") << stream.at(0).data.left(12);
    // The bytes hold no zero, so no start code can turn up among them.
    QTest::newRow("noise") << QByteArray(4096, '\x5a');
}

void TestFmp4Writer::badKeyFramesGiveNoTrack()
{
    QFETCH(QByteArray, unit);
    Fmp4Writer writer;
    QVERIFY(writer.initSegment(bytes(unit), size_t(unit.size())).isEmpty());
    QVERIFY(!writer.error().isEmpty());
    QVERIFY(!writer.hasTrack());
    // Without a track even a unit announced as a key frame gives no fragment, and the sequence
    // number stays at 1.
    QVERIFY(writer.fragment(bytes(unit), size_t(unit.size()), true, 10).isEmpty());
    QCOMPARE(writer.sequenceNumber(), 1u);
}

void TestFmp4Writer::encodedStreamReadsBack_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("portrait") << QSize(720, 1280);
    QTest::newRow("landscape") << QSize(1280, 720);
    // Neither side is a multiple of the 16-pixel macroblock: 406 x 230 is coded as 416 x 240, and
    // the SPS's cropping has to be applied to get the true size back.
    QTest::newRow("cropped") << QSize(406, 230);
}

void TestFmp4Writer::encodedStreamReadsBack()
{
    QFETCH(QSize, size);
    constexpr int kFrames = 12;
    const std::vector<H264Encoder::Packet> stream = encodedStream(size, kFrames);
    QCOMPARE(int(stream.size()), kFrames);
    QVERIFY(stream[0].keyFrame);
    Fmp4Writer writer;
    QByteArray file = writer.initSegment(bytes(stream[0].data), size_t(stream[0].data.size()));
    QVERIFY2(writer.hasTrack(), qPrintable(writer.error()));
    QCOMPARE(writer.width(), size.width());
    QCOMPARE(writer.height(), size.height());
    for (const H264Encoder::Packet& packet : stream) {
        file += writer.fragment(bytes(packet.data), size_t(packet.data.size()), packet.keyFrame, 40);
    }
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("stream.mp4")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), qint64(file.size()));
    // Closing writes out what QFile still buffers, so that the probe finds the complete file.
    out.close();
    const Mp4Probe probe = Mp4Probe::read(out.fileName());
    QVERIFY2(probe.opened, qPrintable(probe.error));
    QCOMPARE(probe.size, size);
    QCOMPARE(probe.packets, kFrames);
    QCOMPARE(probe.decoded, kFrames);
    QCOMPARE(probe.keyFrames, 1);
    // Twelve fragments of 40 make 480, expected back as 0.48 s, which holds only if the track
    // counts in milliseconds.
    QCOMPARE(qRound(probe.seconds * 1000), kFrames * 40);
}

QTEST_GUILESS_MAIN(TestFmp4Writer)

#include "tst_fmp4writer.moc"
