#include "devices/framepacer.h"

#include <QTest>

// Frame pacing of a stream: the frame interval between frames, except that a frame answering input
// goes at once and the interval then counts from it; a flood of input is held to a steady rate; a
// capped stream (a tile) answers input at once only within its rate.
class TestFramePacer : public QObject
{
    Q_OBJECT

private slots:
    void due_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QList<int>>("sentAt");       // frames sent before, ms
        QTest::addColumn<QList<int>>("urgentSentAt"); // input frames sent before, after those, ms
        QTest::addColumn<int>("now");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<int>("due");
        QTest::newRow("first frame at once") << 25 << QList<int>{} << QList<int>{} << 100 << false << 100;
        QTest::newRow("a change waits for the interval")
            << 25 << QList<int>{100} << QList<int>{} << 105 << false << 140;
        QTest::newRow("a change after the interval goes at once")
            << 25 << QList<int>{100} << QList<int>{} << 150 << false << 140;
        QTest::newRow("input right after a frame goes at once")
            << 25 << QList<int>{100} << QList<int>{} << 115 << true << 100;
        QTest::newRow("input 2 ms after a frame goes at once")
            << 25 << QList<int>{100} << QList<int>{} << 102 << true << 100;
        QTest::newRow("the interval counts from the input frame")
            << 25 << QList<int>{100} << QList<int>{115} << 120 << false << 155;
        QTest::newRow("a drag every 16 ms is never held back")
            << 25 << QList<int>{} << QList<int>{100, 116, 132} << 148 << true << 132;
        QTest::newRow("press and release every 10 ms are never held back")
            << 25 << QList<int>{} << QList<int>{100, 109, 119, 128, 138} << 147 << true << 138;
        QTest::newRow("a burst of input goes at once")
            << 25 << QList<int>{} << QList<int>{100, 101, 102} << 103 << true << 102;
        QTest::newRow("a flood waits for the bucket")
            << 25 << QList<int>{} << QList<int>{100, 101, 102, 103} << 104 << true << 108;
        QTest::newRow("input at a level faster than the bucket")
            << 100 << QList<int>{100} << QList<int>{} << 102 << true << 100;
        QTest::newRow("one frame a second") << 1 << QList<int>{100} << QList<int>{} << 500 << false << 1100;
    }
    void due()
    {
        QFETCH(int, fps);
        QFETCH(QList<int>, sentAt);
        QFETCH(QList<int>, urgentSentAt);
        QFETCH(int, now);
        QFETCH(bool, urgent);
        QFETCH(int, due);
        FramePacer pacer;
        pacer.setFps(fps);
        for (int at : sentAt)
            pacer.sent(at, false);
        for (int at : urgentSentAt)
            pacer.sent(at, true);
        QCOMPARE(pacer.dueMs(now, urgent), qint64(due));
    }

    // Input every millisecond for a second, each frame sent the moment it is due: the burst and then
    // one frame per spacing, however long the flood lasts.
    void floodStaysBounded()
    {
        FramePacer pacer;
        pacer.setFps(25);
        int frames = 0;
        for (qint64 now = 0; now < 1000; ++now) {
            if (pacer.dueMs(now, true) <= now) {
                pacer.sent(now, true);
                ++frames;
            }
        }
        QVERIFY2(frames <= FramePacer::kUrgentBurst + 1000 / FramePacer::kUrgentSpacingMs,
                 qPrintable(QString::number(frames)));
        QVERIFY2(frames >= 1000 / FramePacer::kUrgentSpacingMs, qPrintable(QString::number(frames)));
    }

    // A tile's stream: input every 200 ms that starts 150 ms after the stream's first frame. Each
    // input frame goes the moment it comes, instead of waiting for the interval after the frame
    // before (which would hold every later answer 50 ms late).
    void cappedStreamAnswersInputAtItsRateAtOnce()
    {
        FramePacer pacer;
        pacer.setFps(5);
        pacer.setCapped(true);
        pacer.sent(0, false);
        for (qint64 input = 150; input < 10000; input += 200) {
            QCOMPARE(pacer.dueMs(input, true) <= input, true);
            pacer.sent(input, true);
        }
    }

    // A drag on a tile's stream, a move every 40 ms for 10 s, each frame sent when due: the rate stays
    // at the cap, apart from the bucket's burst, and the frames are never more than the burst ahead.
    void cappedStreamHoldsADragToItsRate()
    {
        FramePacer pacer;
        pacer.setFps(5);
        pacer.setCapped(true);
        pacer.sent(0, false);
        int frames = 1;
        qint64 waiting = -1; // when the oldest move not yet answered came
        for (qint64 now = 0; now < 10000; ++now) {
            if (now % 40 == 0 && waiting < 0)
                waiting = now;
            if (waiting >= 0 && pacer.dueMs(now, true) <= now) {
                pacer.sent(now, true);
                ++frames;
                waiting = -1;
            }
        }
        QVERIFY2(frames <= 10000 / 200 + FramePacer::kCappedBurst, qPrintable(QString::number(frames)));
        QVERIFY2(frames >= 10000 / 200, qPrintable(QString::number(frames)));
    }

    void restartLetsTheNextFrameGoAtOnce()
    {
        FramePacer pacer;
        pacer.setFps(5);
        pacer.sent(1000, false);
        QCOMPARE(pacer.dueMs(1001, false), qint64(1200));
        pacer.restart();
        QCOMPARE(pacer.dueMs(1001, false), qint64(1001));
    }
};

QTEST_GUILESS_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
