#include "devices/busyscene.h"
#include "devices/encodeworker.h"
#include "devices/h264encoder.h"
#include "devices/streamencoder.h"
#include "h264testdecoder.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// The device's encoder: real x264 output, decoded again with libavcodec.
class TestH264Encoder : public QObject
{
    Q_OBJECT

private:
    static constexpr QRect kWhole{0, 0, 720, 1280};

    // A 720 x 1280 screen: grey, with a solid block of colour in the middle.
    static QImage screen(const QColor& block)
    {
        QImage image(720, 1280, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        QPainter painter(&image);
        painter.fillRect(QRect(160, 440, 400, 400), block);
        return image;
    }
    static bool near(QRgb pixel, const QColor& colour, int tolerance = 24)
    {
        return qAbs(qRed(pixel) - colour.red()) <= tolerance &&
               qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
               qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
    }
    // NAL unit type of the first NAL in an Annex B access unit, -1 when there is no start code.
    static int firstNalType(const QByteArray& data)
    {
        const int start = data.indexOf(QByteArray("\x00\x00\x01", 3));
        return start < 0 || start + 3 >= data.size() ? -1 : data.at(start + 3) & 0x1f;
    }

private slots:
    void eachFrameGivesItsPacketAtOnce_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("720p") << QSize(720, 1280) << QSize(720, 1280);
        QTest::newRow("576p") << QSize(576, 1024) << QSize(576, 1024);
        QTest::newRow("tile") << QSize(144, 218) << QSize(144, 218);
        QTest::newRow("odd sizes round down") << QSize(145, 219) << QSize(144, 218);
    }
    void eachFrameGivesItsPacketAtOnce()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        H264Encoder encoder;
        QVERIFY(encoder.open(requested.width(), requested.height(), 2048, 25));
        QCOMPARE(encoder.size(), expected);
        H264TestDecoder decoder;
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
        for (int i = 0; i < 3; ++i) {
            std::vector<H264Encoder::Packet> packets;
            QVERIFY(encoder.encode(screen(colours[i]), kWhole, false, packets));
            QCOMPARE(packets.size(), size_t(1));
            QCOMPARE(packets.front().keyFrame, i == 0);
            const QImage decoded = decoder.decode(packets.front().data);
            QCOMPARE(decoded.size(), expected);
            QVERIFY(near(decoded.pixel(expected.width() / 2, expected.height() / 2), colours[i]));
            QVERIFY(near(decoded.pixel(2, 2), QColor(128, 128, 128)));
        }
        QCOMPARE(decoder.errors(), 0);
    }

    void forcedKeyFramesCarryTheirParameterSets()
    {
        H264Encoder encoder;
        QVERIFY(encoder.open(720, 1280, 4096, 25));
        std::vector<H264Encoder::Packet> packets;
        for (int i = 0; i < 4; ++i)
            QVERIFY(encoder.encode(screen(i % 2 ? Qt::red : Qt::blue), kWhole, i == 3, packets));
        QCOMPARE(packets.size(), size_t(4));
        QCOMPARE(firstNalType(packets[0].data), 7); // SPS first
        QVERIFY(!packets[1].keyFrame && !packets[2].keyFrame);
        QVERIFY(packets[3].keyFrame);
        QCOMPARE(firstNalType(packets[3].data), 7);

        // A decoder that joins at the forced key frame shows it without errors.
        H264TestDecoder late;
        QVERIFY(near(late.decode(packets[3].data).pixel(360, 640), Qt::red));
        QCOMPARE(late.errors(), 0);
    }

    // Frames submitted faster than the encoder takes them are replaced, never queued: the last
    // frame always arrives, and at most one packet per frame comes out.
    void streamEncoderKeepsOnlyTheNewestFrame()
    {
        StreamEncoder encoder;
        encoder.setLevel(720, 1280, 4096, 25, false);
        QSignalSpy packets(&encoder, &StreamEncoder::packetReady);
        const int frames = 30;
        for (int i = 0; i < frames; ++i)
            encoder.submit(screen(i == frames - 1 ? Qt::green : Qt::red), i, kWhole, i == 0);
        H264TestDecoder decoder;
        QImage last;
        QTRY_VERIFY_WITH_TIMEOUT(
            packets.count() > 0 && packets.last().at(2).toULongLong() == quint64(frames - 1), 10000);
        QVERIFY(packets.count() < frames);
        QVERIFY(packets.first().at(1).toBool()); // the stream starts with a key frame
        for (const QList<QVariant>& packet : qAsConst(packets))
            last = decoder.decode(packet.at(0).toByteArray());
        QVERIFY(near(last.pixel(360, 640), Qt::green));
        QCOMPARE(packets.last().at(3).toInt(), 720);
        QCOMPARE(packets.last().at(4).toInt(), 1280);
    }

    // A screen that keeps changing gets no refinement frames; once it stays still, refinement
    // follows (further packets of the last frame). A gap the test measured as shorter than the
    // still time leaves no room for a refinement of the frame before it, however loaded the machine.
    void refinementWaitsUntilTheScreenIsStill()
    {
        StreamEncoder encoder;
        encoder.setLevel(720, 1280, 1000, 25, false);
        QSignalSpy packets(&encoder, &StreamEncoder::packetReady);
        const int changes = 8;
        std::vector<bool> shortGapAfter(changes, false);
        QElapsedTimer sinceSubmit;
        for (int i = 0; i < changes; ++i) {
            if (i > 0)
                shortGapAfter[size_t(i - 1)] = sinceSubmit.elapsed() < EncodeWorker::kStillMs;
            encoder.submit(screen(QColor::fromHsv(i * 40, 255, 255)), i, kWhole, i == 0);
            sinceSubmit.start();
            QTest::qWait(50);
        }
        const auto packetsOf = [&](int change) {
            return std::count_if(packets.cbegin(), packets.cend(), [change](const QList<QVariant>& packet) {
                return packet.at(2).toULongLong() == quint64(change);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(packetsOf(changes - 1) >= 2, 10000); // the still screen is refined
        int checked = 0;
        for (int i = 0; i < changes - 1; ++i) {
            if (!shortGapAfter[size_t(i)])
                continue;
            QVERIFY2(packetsOf(i) <= 1, qPrintable(QString::number(i)));
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // Only the rows of the damage are converted: a change outside it does not reach the picture
    // until a later frame's damage covers it.
    void onlyTheDamagedRowsAreConverted()
    {
        H264Encoder encoder;
        QVERIFY(encoder.open(720, 1280, 8000, 25));
        H264TestDecoder decoder;
        std::vector<H264Encoder::Packet> packets;
        QImage frame = screen(Qt::red);
        QVERIFY(encoder.encode(frame, kWhole, true, packets));
        QPainter painter(&frame);
        painter.fillRect(QRect(0, 0, 720, 100), Qt::blue);     // inside the damage below
        painter.fillRect(QRect(0, 1180, 720, 100), Qt::green); // outside it
        painter.end();
        QVERIFY(encoder.encode(frame, QRect(0, 0, 720, 100), false, packets));
        QVERIFY(encoder.encode(frame, QRect(), false, packets)); // nothing changed
        QImage picture;
        for (const H264Encoder::Packet& packet : packets)
            picture = decoder.decode(packet.data);
        QVERIFY(near(picture.pixel(360, 50), Qt::blue));
        QVERIFY(near(picture.pixel(360, 1230), QColor(128, 128, 128)));
        QVERIFY(near(picture.pixel(360, 640), Qt::red));
        QVERIFY(encoder.encode(frame, QRect(0, 1181, 10, 1), false, packets)); // an odd row: its pair
        picture = decoder.decode(packets.back().data);
        QVERIFY(near(picture.pixel(360, 1180), Qt::green));
        QVERIFY(near(picture.pixel(360, 1181), Qt::green));
    }

    // A frame that answers input, encoded coarser on a narrow link: much smaller than the same
    // frame at the rate control's quantiser, yet it shows what changed.
    void aCoarserFrameIsSmallerAndShowsTheChange()
    {
        H264Encoder plain;
        H264Encoder coarse;
        QVERIFY(plain.open(720, 1280, 4096, 25));
        QVERIFY(coarse.open(720, 1280, 4096, 25));
        H264TestDecoder decoder;
        QImage frame(720, 1280, QImage::Format_RGB32);
        qint64 plainBytes = 0;
        qint64 coarseBytes = 0;
        for (int tick = 0; tick < 12; ++tick) {
            QPainter painter(&frame);
            BusyScene::paint(painter, PhoneState::Content::Game, tick * 2);
            const bool last = tick == 11;
            if (last)
                painter.fillRect(QRect(300, 600, 120, 120), Qt::white); // the answer to a touch
            painter.end();
            std::vector<H264Encoder::Packet> a;
            std::vector<H264Encoder::Packet> b;
            QVERIFY(plain.encode(frame, kWhole, false, a));
            QVERIFY(coarse.encode(frame, kWhole, false, b, last ? 10 : 0));
            QCOMPARE(b.size(), size_t(1));
            const QImage picture = decoder.decode(b.front().data);
            if (last) {
                plainBytes = a.front().data.size();
                coarseBytes = b.front().data.size();
                QVERIFY(near(picture.pixel(360, 660), Qt::white, 40));
            }
        }
        QVERIFY2(coarseBytes * 2 < plainBytes,
                 qPrintable(QStringLiteral("%1 of %2").arg(coarseBytes).arg(plainBytes)));
        QCOMPARE(decoder.errors(), 0);
    }

    void levelChangeRestartsWithAKeyFrameOfTheNewSize()
    {
        StreamEncoder encoder;
        encoder.setLevel(720, 1280, 4096, 25, false);
        QSignalSpy packets(&encoder, &StreamEncoder::packetReady);
        encoder.submit(screen(Qt::red), 1, kWhole, true);
        QTRY_VERIFY_WITH_TIMEOUT(packets.count() > 0, 10000);
        encoder.setLevel(144, 218, 256, 5, true);
        encoder.submit(screen(Qt::blue), 2, kWhole, false);
        QTRY_VERIFY_WITH_TIMEOUT(packets.last().at(2).toULongLong() == 2, 10000);
        int first = packets.count() - 1;
        while (packets.at(first - 1).at(2).toULongLong() == 2)
            --first;
        const QList<QVariant> start = packets.at(first);
        QVERIFY(start.at(1).toBool());
        QCOMPARE(start.at(3).toInt(), 144);
        QCOMPARE(start.at(4).toInt(), 218);
        H264TestDecoder decoder;
        const QImage tile = decoder.decode(start.at(0).toByteArray());
        QCOMPARE(tile.size(), QSize(144, 218));
        QVERIFY(near(tile.pixel(72, 109), Qt::blue));
    }
};

QTEST_MAIN(TestH264Encoder)
#include "tst_h264encoder.moc"
