// The window's sound buffer: bounded, skips ahead to the newest samples, silence when empty.

#include "session/soundbuffer.h"

#include <QtTest>

#include <vector>

// Pushes 48 kHz samples whose values give away their position, then reads them back as an audio
// output would, through QIODevice::read().
class TestSoundBuffer : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheNewestWithinItsBound_data()
    {
        QTest::addColumn<int>("channels");
        QTest::newRow("mono") << 1;
        QTest::newRow("stereo") << 2;
    }
    void keepsTheNewestWithinItsBound()
    {
        QFETCH(int, channels);
        SoundBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        buffer.setFormat(48000, channels);
        // 100 ms in 10 ms packets, each frame's samples holding its index.
        for (int packet = 0; packet < 10; ++packet) {
            std::vector<int16_t> samples;
            for (int i = 0; i < 480; ++i)
                samples.insert(samples.end(), size_t(channels), int16_t(packet * 480 + i));
            // The count is in frames, not samples: a stereo packet holds 960 values but is still
            // pushed as 480.
            buffer.push(samples.data(), 480);
        }
        QCOMPARE(buffer.bufferedMs(), SoundBuffer::kMaxBufferedMs);
        // At 48 frames per ms, a bound of 40 ms keeps 1920 of the 4800 frames and skips the first
        // 2880.
        QCOMPARE(buffer.skippedFrames(), qint64(4800 - 48 * SoundBuffer::kMaxBufferedMs));
        // What is read first is the oldest sample kept, the newest 40 ms.
        std::vector<int16_t> out(size_t(channels) * 4, -1);
        QCOMPARE(buffer.read(reinterpret_cast<char*>(out.data()), qint64(out.size() * 2)),
                 qint64(out.size() * 2));
        QCOMPARE(out.front(), int16_t(4800 - 48 * SoundBuffer::kMaxBufferedMs));
        // Four frames were read, so the last sample belongs to the third frame after the oldest
        // one kept.
        QCOMPARE(out.back(), int16_t(4800 - 48 * SoundBuffer::kMaxBufferedMs + 3));
    }
    void emptyReadsAsSilence()
    {
        SoundBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        buffer.setFormat(48000, 1);
        const int16_t one[] = {7, 8};
        buffer.push(one, 2);
        // Filled with -1, so the zeros expected below must have been written by read().
        std::vector<int16_t> out(6, -1);
        QCOMPARE(buffer.read(reinterpret_cast<char*>(out.data()), 12), qint64(12)); // no underrun gap
        QCOMPARE(out, (std::vector<int16_t>{7, 8, 0, 0, 0, 0}));
        QCOMPARE(buffer.bufferedMs(), 0);
        buffer.push(one, 2);
        buffer.clear();
        QCOMPARE(buffer.read(reinterpret_cast<char*>(out.data()), 4), qint64(4));
        // This element held 7 from the earlier read, so zero proves that clear() dropped the
        // samples and silence was written.
        QCOMPARE(out[0], int16_t(0));
    }
};

QTEST_GUILESS_MAIN(TestSoundBuffer)
#include "tst_soundbuffer.moc"
