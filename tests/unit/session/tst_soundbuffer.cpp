// The window's sound buffer against arrival traces: an output that pulls 10 ms every 10 ms, a device
// that sends 10 ms packets steadily, in bursts, or on a clock that runs a little fast or slow.

#include "session/soundbuffer.h"

#include <QtTest>

#include <functional>
#include <vector>

namespace {

struct Outcome
{
    qint64 silentFrames = 0; // gaps after the first second (in which it learns the link)
    qint64 skippedFrames = 0;
    int worstMs = 0; // the most held after the first second
    int finalTargetMs = 0;
};

// Packets of framesPerPacket samples (48 kHz mono) arriving at arrivalMs(i), read for durationMs.
Outcome play(const std::function<qint64(int)>& arrivalMs, int framesPerPacket, int durationMs)
{
    SoundBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    buffer.setFormat(48000, 1);
    std::vector<int16_t> packet(size_t(framesPerPacket), 100);
    std::vector<int16_t> out(480);
    Outcome outcome;
    int next = 0;
    qint64 silentAtFirstSecond = 0;
    for (qint64 now = 0; now < durationMs; ++now) {
        if (now == 1000)
            silentAtFirstSecond = buffer.silentFrames();
        while (arrivalMs(next) <= now)
            buffer.push(packet.data(), framesPerPacket, arrivalMs(next++));
        if (now % 10 == 5)
            buffer.read(reinterpret_cast<char*>(out.data()), qint64(out.size() * 2));
        if (now > 1000)
            outcome.worstMs = qMax(outcome.worstMs, buffer.bufferedMs());
    }
    outcome.silentFrames = buffer.silentFrames() - silentAtFirstSecond;
    outcome.skippedFrames = buffer.skippedFrames();
    outcome.finalTargetMs = buffer.targetMs();
    return outcome;
}

} // namespace

class TestSoundBuffer : public QObject
{
    Q_OBJECT
private slots:
    void followsTheArrivals_data()
    {
        QTest::addColumn<int>("trace");
        QTest::addColumn<int>("framesPerPacket");
        QTest::addColumn<int>("minTargetMs");
        QTest::addColumn<int>("maxTargetMs");
        // Steady packets: the smallest buffer, never a gap.
        QTest::newRow("steady") << 0 << 480 << SoundBuffer::kMinTargetMs << SoundBuffer::kMinTargetMs;
        // Four packets at once every 40 ms: the buffer grows to cover the wait, no gap, no drop.
        QTest::newRow("bursts of four") << 1 << 480 << 40 << SoundBuffer::kMaxTargetMs;
        // Bursts for 3 s, then steady for 8 s: it shrinks back.
        QTest::newRow("bursts, then calm")
            << 2 << 480 << SoundBuffer::kMinTargetMs << SoundBuffer::kMinTargetMs;
        // The device's clock 1 % fast or slow: resampling takes it up, nothing dropped or inserted.
        QTest::newRow("device clock fast")
            << 0 << 485 << SoundBuffer::kMinTargetMs << SoundBuffer::kMinTargetMs;
        QTest::newRow("device clock slow")
            << 0 << 475 << SoundBuffer::kMinTargetMs << SoundBuffer::kMinTargetMs;
    }
    void followsTheArrivals()
    {
        QFETCH(int, trace);
        QFETCH(int, framesPerPacket);
        QFETCH(int, minTargetMs);
        QFETCH(int, maxTargetMs);
        const std::function<qint64(int)> arrivals[] = {
            [](int i) { return qint64(i) * 10; },
            [](int i) { return qint64(i / 4) * 40 + 39; },
            [](int i) { return i < 300 ? qint64(i / 4) * 40 + 39 : qint64(i) * 10; },
        };
        const int durationMs = trace == 2 ? 11000 : 30000;
        const Outcome outcome = play(arrivals[trace], framesPerPacket, durationMs);
        QCOMPARE(outcome.silentFrames, qint64(0));
        QCOMPARE(outcome.skippedFrames, qint64(0));
        QVERIFY2(outcome.finalTargetMs >= minTargetMs && outcome.finalTargetMs <= maxTargetMs,
                 qPrintable(QString::number(outcome.finalTargetMs)));
        // Never further behind than the largest target and a packet.
        QVERIFY2(outcome.worstMs <= SoundBuffer::kMaxTargetMs + 20,
                 qPrintable(QString::number(outcome.worstMs)));
    }
    void lateBurstAndEmptyBuffer()
    {
        SoundBuffer buffer;
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        buffer.setFormat(48000, 2);
        std::vector<int16_t> out(8, -1);
        // Empty: silence, and the output may always read.
        QCOMPARE(buffer.read(reinterpret_cast<char*>(out.data()), 16), qint64(16));
        QCOMPARE(out, std::vector<int16_t>(8, 0));
        // 200 ms at once (a stall's backlog): only the newest kMaxBufferedMs are kept.
        std::vector<int16_t> samples;
        for (int i = 0; i < 9600; ++i)
            samples.insert(samples.end(), 2, int16_t(i));
        buffer.push(samples.data(), 9600, 0);
        QCOMPARE(buffer.bufferedMs(), SoundBuffer::kMaxBufferedMs);
        QCOMPARE(buffer.skippedFrames(), qint64(9600 - 48 * SoundBuffer::kMaxBufferedMs));
        // The first sample read is the oldest one kept, both channels alike.
        QCOMPARE(buffer.read(reinterpret_cast<char*>(out.data()), 16), qint64(16));
        QCOMPARE(out[0], out[1]);
        QVERIFY(out[0] >= int16_t(9600 - 48 * SoundBuffer::kMaxBufferedMs));
        buffer.clear();
        QCOMPARE(buffer.bufferedMs(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSoundBuffer)
#include "tst_soundbuffer.moc"
