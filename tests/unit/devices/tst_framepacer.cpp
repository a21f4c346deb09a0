#include "devices/framepacer.h"

#include <QTest>

// Frame pacing of a stream: the frame interval between frames, except that a frame answering input
// goes at once and the interval then counts from it.
class TestFramePacer : public QObject
{
    Q_OBJECT

private slots:
    void due_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QList<int>>("sentAt"); // frames sent before, ms
        QTest::addColumn<int>("now");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<int>("due");
        QTest::newRow("first frame at once") << 25 << QList<int>{} << 100 << false << 100;
        QTest::newRow("a change waits for the interval") << 25 << QList<int>{100} << 105 << false << 140;
        QTest::newRow("a change after the interval goes at once")
            << 25 << QList<int>{100} << 150 << false << 140;
        QTest::newRow("input right after a frame goes at once")
            << 25 << QList<int>{100} << 115 << true << 112;
        QTest::newRow("input within the shortest gap waits for it")
            << 25 << QList<int>{100} << 104 << true << 112;
        QTest::newRow("the interval counts from the input frame")
            << 25 << QList<int>{100, 115} << 120 << false << 155;
        QTest::newRow("a drag every 16 ms is never held back")
            << 25 << QList<int>{100, 116, 132} << 148 << true << 144;
        QTest::newRow("a level faster than the shortest gap") << 100 << QList<int>{100} << 102 << true << 110;
        QTest::newRow("one frame a second") << 1 << QList<int>{100} << 500 << false << 1100;
    }
    void due()
    {
        QFETCH(int, fps);
        QFETCH(QList<int>, sentAt);
        QFETCH(int, now);
        QFETCH(bool, urgent);
        QFETCH(int, due);
        FramePacer pacer;
        pacer.setFps(fps);
        for (int at : sentAt)
            pacer.sent(at);
        QCOMPARE(pacer.dueMs(now, urgent), qint64(due));
    }

    void restartLetsTheNextFrameGoAtOnce()
    {
        FramePacer pacer;
        pacer.setFps(5);
        pacer.sent(1000);
        QCOMPARE(pacer.dueMs(1001, false), qint64(1200));
        pacer.restart();
        QCOMPARE(pacer.dueMs(1001, false), qint64(1001));
    }
};

QTEST_GUILESS_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
