#include "devices/h264encoder.h"
#include "h264decoder.h"

#include <QPainter>
#include <QTest>

extern "C" {
#include <libavutil/frame.h>
}

// The player's decoder on the device encoder's real output: every access unit gives its picture at
// once, on one thread for a small stream and on slice threads once a large stream's key frame came.
class TestH264Decoder : public QObject
{
    Q_OBJECT

private:
    // Grey, with a block of the given grey level in the middle.
    static QImage screen(int level)
    {
        QImage image(720, 1280, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        QPainter painter(&image);
        painter.fillRect(QRect(160, 440, 400, 400), QColor(level, level, level));
        return image;
    }
    // Luma at the middle of a decoded picture.
    static int middleLuma(const AVFrame* frame)
    {
        return frame
            ->data[0][size_t(frame->height / 2) * size_t(frame->linesize[0]) + size_t(frame->width / 2)];
    }

private slots:
    void eachPacketGivesItsPictureAtOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("threads");
        QTest::newRow("interactive 720 x 1280")
            << QSize(720, 1280) << int(swplay::H264Decoder::kSliceThreads);
        QTest::newRow("tile") << QSize(144, 218) << 1;
    }
    void eachPacketGivesItsPictureAtOnce()
    {
        QFETCH(QSize, size);
        QFETCH(int, threads);
        H264Encoder encoder;
        QVERIFY(encoder.open(size.width(), size.height(), 4096, 25));
        swplay::H264Decoder decoder;
        QVERIFY(decoder.valid());
        const int levels[] = {40, 220, 90, 180, 60};
        for (int i = 0; i < 5; ++i) {
            std::vector<H264Encoder::Packet> packets;
            const QImage image = screen(levels[i]);
            QVERIFY(encoder.encode(image, image.rect(), false, packets));
            QCOMPARE(packets.size(), size_t(1));
            const QByteArray& data = packets.front().data;
            QCOMPARE(decoder.decode(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())),
                     swplay::H264Decoder::Result::Frame);
            QVERIFY(!decoder.damaged());
            QCOMPARE(QSize(decoder.frame()->width, decoder.frame()->height), size);
            // Limited-range luma of the grey level.
            QVERIFY2(qAbs(middleLuma(decoder.frame()) - (16 + levels[i] * 219 / 255)) <= 12,
                     qPrintable(QString::number(middleLuma(decoder.frame()))));
        }
        QCOMPARE(decoder.threads(), threads);
    }
};

QTEST_GUILESS_MAIN(TestH264Decoder)
#include "tst_h264decoder.moc"
