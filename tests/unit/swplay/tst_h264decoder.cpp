#include "devices/h264encoder.h"
#include "h264decoder.h"
#include "support/processmemory.h"
#include "zeropages.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

// The player's decoder on the device encoder's real output: every access unit gives its picture at
// once, on one thread for a small stream and on slice threads once a large stream's key frame came;
// a tile's decoder holds well under its libavcodec context's allocated size.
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
    // Pages of [data, data + size) that are resident.
    static size_t residentPages(void* data, size_t size)
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<uintptr_t>(data) / page * page;
        const size_t pages = (reinterpret_cast<uintptr_t>(data) + size - start + page - 1) / page;
        std::vector<unsigned char> map(pages);
        if (::mincore(reinterpret_cast<void*>(start), pages * page, map.data()) != 0) {
            return 0;
        }
        size_t resident = 0;
        for (unsigned char m : map) {
            resident += m & 1;
        }
        return resident;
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

    // A zeroed block with a few bytes written: the pages that hold only zeros leave memory, the
    // others stay, and the block reads as before.
    void zeroPagesGoBack()
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t size = 256 * page;
        std::unique_ptr<unsigned char, decltype(&std::free)> block(
            static_cast<unsigned char*>(std::malloc(size)), &std::free);
        QVERIFY(block);
        std::memset(block.get(), 0, size);
        const size_t marked[] = {3 * page + 17, 100 * page, size - 1};
        for (size_t at : marked) {
            block.get()[at] = 0x5a;
        }
        QVERIFY(residentPages(block.get(), size) >= 256);
        const size_t released = swplay::releaseZeroPages(block.get());
        // Every page but the three marked ones and the two that the block shares with its neighbours.
        QVERIFY2(released >= (256 - 5) * page, qPrintable(QString::number(released / page)));
        QVERIFY(residentPages(block.get(), size) <= 5);
        for (size_t i = 0; i < size; ++i) {
            const bool isMarked = i == marked[0] || i == marked[1] || i == marked[2];
            QCOMPARE(int(block.get()[i]), isMarked ? 0x5a : 0);
        }
        block.get()[50 * page] = 1; // a released page takes writes again
        QCOMPARE(int(block.get()[50 * page]), 1);
    }

    // Sixteen tile streams decoding side by side, as on a group page: resident memory grows by
    // about 0.7 MB for each (1.05 MB under the sanitizers), not the 1.37 MB that libavcodec
    // allocates for each with its pictures.
    void tileDecodersStaySmall()
    {
        H264Encoder encoder;
        QVERIFY(encoder.open(144, 218, 256, 5));
        std::vector<QByteArray> stream;
        const int levels[] = {40, 220, 90, 180, 60, 120};
        for (int level : levels) {
            std::vector<H264Encoder::Packet> packets;
            const QImage image = screen(level).scaled(144, 218);
            QVERIFY(encoder.encode(image, image.rect(), false, packets));
            for (const H264Encoder::Packet& packet : packets) {
                stream.push_back(packet.data);
            }
        }
        constexpr int kDecoders = 16;
        std::vector<std::unique_ptr<swplay::H264Decoder>> decoders;
        const long before = processmemory::residentKiB(QCoreApplication::applicationPid());
        for (int i = 0; i < kDecoders; ++i) {
            decoders.push_back(std::make_unique<swplay::H264Decoder>());
            for (const QByteArray& unit : stream) {
                QCOMPARE(decoders.back()->decode(reinterpret_cast<const uint8_t*>(unit.constData()),
                                                 size_t(unit.size())),
                         swplay::H264Decoder::Result::Frame);
            }
        }
        const long perDecoderKiB =
            (processmemory::residentKiB(QCoreApplication::applicationPid()) - before) / kDecoders;
        QVERIFY2(perDecoderKiB < 1250, qPrintable(QStringLiteral("%1 KiB a decoder").arg(perDecoderKiB)));
    }
};

QTEST_GUILESS_MAIN(TestH264Decoder)
#include "tst_h264decoder.moc"
