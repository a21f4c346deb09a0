// The device's stream rate controller against a model of a path: a sender writing one frame of the
// target's size every 40 ms, a bottleneck that drains the stream's bytes at its rate (or its share of
// it beside a download, whose standing queue every byte also waits behind), pings every 50 ms that
// leave behind the bytes written before them, pongs one round trip later.

#include "devices/linkcapacity.h"
#include "devices/ratecontroller.h"

#include <QtTest>

#include <deque>
#include <functional>

namespace {

struct Path
{
    int baseRttMs = 30;
    std::function<int(qint64)> linkKbps; // the stream's share of the bottleneck at a time
    int foreignQueueMs = 0;              // a download's standing queue ahead of every byte
    qint64 foreignFromMs = 0;            // from this time on
    bool capacityKnown = false;          // the controller is told the stream's share of the link
};

struct Trace
{
    int finalKbps = 0;
    int worstQueueMsAtEnd = 0; // the worst queue delay over the last quarter
    int lowestKbpsAfterStart = 1 << 30;
    int foreignQueueMsAtEnd = 0; // as the controller read it
};

Trace run(RateController& controller, const Path& path, qint64 durationMs)
{
    struct Ping
    {
        qint64 sentMs;
        double written;
    };
    Trace trace;
    double written = 0;
    double drained = 0;
    std::deque<Ping> onTheWay;                 // pings whose bytes ahead still queue
    std::deque<std::pair<qint64, Ping>> pongs; // pongs due at a time
    for (qint64 now = 0; now < durationMs; ++now) {
        if (now % 40 == 0 && !controller.wantsSkip(now))
            written += controller.targetKbps() * 40.0 / 8.0;
        drained = qMin(written, drained + path.linkKbps(now) / 8.0);
        if (now % RateController::kPingIntervalMs == 0)
            onTheWay.push_back({now, written});
        const int foreignMs = now >= path.foreignFromMs ? path.foreignQueueMs : 0;
        while (!onTheWay.empty() && drained >= onTheWay.front().written) {
            pongs.push_back({now + path.baseRttMs + foreignMs, onTheWay.front()});
            onTheWay.pop_front();
        }
        if (path.capacityKnown)
            controller.setLinkCapacity(path.linkKbps(now));
        while (!pongs.empty() && pongs.front().first <= now) {
            const Ping ping = pongs.front().second;
            pongs.pop_front();
            controller.onPong(now, ping.sentMs, qint64(ping.written), qint64(written));
            if (now >= durationMs * 3 / 4)
                trace.worstQueueMsAtEnd =
                    qMax(trace.worstQueueMsAtEnd, int(now - ping.sentMs) - path.baseRttMs);
        }
        if (now > 3000)
            trace.lowestKbpsAfterStart = qMin(trace.lowestKbpsAfterStart, controller.targetKbps());
    }
    trace.finalKbps = controller.targetKbps();
    trace.foreignQueueMsAtEnd = controller.foreignQueueMs();
    return trace;
}

std::function<int(qint64)> step(int beforeKbps, qint64 atMs, int afterKbps)
{
    return [=](qint64 now) { return now < atMs ? beforeKbps : afterKbps; };
}

} // namespace

class TestRateController : public QObject
{
    Q_OBJECT
private slots:
    void followsThePath_data();
    void followsThePath();
    void capAndFloor();
    void linkCapacity_data();
    void linkCapacity();
};

void TestRateController::followsThePath_data()
{
    QTest::addColumn<int>("rttMs");
    QTest::addColumn<int>("beforeKbps");
    QTest::addColumn<int>("changeAtMs");
    QTest::addColumn<int>("afterKbps");
    QTest::addColumn<int>("foreignQueueMs");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<int>("minFinalKbps");
    QTest::addColumn<int>("maxFinalKbps");      // a probe above the link may be under way at the end
    QTest::addColumn<int>("minKbpsAfterStart"); // 0: not checked
    QTest::addColumn<int>("maxQueueMsAtEnd");
    QTest::addColumn<int>("foreignFromMs");
    QTest::addColumn<bool>("capacityKnown");

    // A queue of its own: the link drops under the stream; the target follows it down and the
    // queue drains.
    QTest::newRow("steps down on its own queue")
        << 30 << 20000 << 2000 << 2000 << 0 << 12000 << 1000 << 2500 << 0 << 100 << 0 << false;
    QTest::newRow("steps down on a long path")
        << 200 << 8000 << 2000 << 3000 << 0 << 16000 << 1500 << 3000 << 0 << 100 << 0 << false;
    // A long path with room is no congestion: the target stays at the cap.
    QTest::newRow("long path with room")
        << 300 << 50000 << 0 << 50000 << 0 << 10000 << 6144 << 6144 << 6144 << 5 << 0 << false;
    // A download's queue ahead of every byte, with room for the stream: it keeps its rate.
    QTest::newRow("competing queue with room")
        << 30 << 10000 << 0 << 10000 << 100 << 15000 << 6144 << 6144 << 5500 << 150 << 0 << false;
    // A download's queue and a share below the cap: the stream keeps most of its share.
    QTest::newRow("competing queue, share below the cap")
        << 30 << 4000 << 0 << 4000 << 100 << 20000 << 2000 << 5000 << 1333 << 150 << 0 << false;
    // The link comes back: the target climbs back to the cap.
    QTest::newRow("steps up when the queue drains")
        << 30 << 2000 << 6000 << 20000 << 0 << 16000 << 6144 << 6144 << 0 << 20 << 0 << false;
    // With the link's rate for the stream known: a download that starts later raises the delay
    // at once, yet the frames still cross fast, so the stream keeps its rate (read as delay of its
    // own, the rise would halve it).
    QTest::newRow("download starts, frames cross fast")
        << 30 << 10000 << 0 << 10000 << 100 << 12000 << 6144 << 6144 << 5500 << 150 << 4000 << true;
    // ... and a link that narrows under the stream is still its own queue.
    QTest::newRow("steps down on its own queue, link rate known")
        << 30 << 20000 << 2000 << 2000 << 0 << 12000 << 1000 << 2500 << 0 << 100 << 0 << true;
}

void TestRateController::followsThePath()
{
    QFETCH(int, rttMs);
    QFETCH(int, beforeKbps);
    QFETCH(int, changeAtMs);
    QFETCH(int, afterKbps);
    QFETCH(int, foreignQueueMs);
    QFETCH(int, durationMs);
    QFETCH(int, minFinalKbps);
    QFETCH(int, maxFinalKbps);
    QFETCH(int, minKbpsAfterStart);
    QFETCH(int, maxQueueMsAtEnd);
    QFETCH(int, foreignFromMs);
    QFETCH(bool, capacityKnown);
    RateController controller;
    controller.setCap(6144);
    Path path;
    path.baseRttMs = rttMs;
    path.linkKbps = step(beforeKbps, changeAtMs, afterKbps);
    path.foreignQueueMs = foreignQueueMs;
    path.foreignFromMs = foreignFromMs;
    path.capacityKnown = capacityKnown;
    const Trace trace = run(controller, path, durationMs);
    QVERIFY2(trace.finalKbps >= minFinalKbps && trace.finalKbps <= maxFinalKbps,
             qPrintable(QString::number(trace.finalKbps)));
    if (minKbpsAfterStart > 0)
        QVERIFY2(trace.lowestKbpsAfterStart >= minKbpsAfterStart,
                 qPrintable(QString::number(trace.lowestKbpsAfterStart)));
    QVERIFY2(trace.worstQueueMsAtEnd - foreignQueueMs <= maxQueueMsAtEnd,
             qPrintable(QString::number(trace.worstQueueMsAtEnd)));
    QVERIFY(controller.baseRttMs() >= rttMs);
    // A standing download's queue is reported as someone else's (the device's in-flight bound
    // makes room for it); a queue of the stream's own never is.
    if (capacityKnown && foreignQueueMs > 0)
        QVERIFY2(trace.foreignQueueMsAtEnd >= foreignQueueMs / 2,
                 qPrintable(QString::number(trace.foreignQueueMsAtEnd)));
}

void TestRateController::capAndFloor()
{
    RateController controller;
    controller.setCap(6144);
    QCOMPARE(controller.targetKbps(), 6144);
    // A lower cap (a smaller row) lowers the target; a higher one leaves it to grow there.
    controller.setCap(2048);
    QCOMPARE(controller.targetKbps(), 2048);
    controller.setCap(6144);
    QCOMPARE(controller.targetKbps(), 2048);
    // A link slower than the floor takes the target to the floor, not below.
    Path path;
    path.linkKbps = [](qint64) { return 150; };
    run(controller, path, 20000);
    QCOMPARE(controller.targetKbps(), RateController::kMinKbps);
}

void TestRateController::linkCapacity_data()
{
    QTest::addColumn<QVector<int>>("spreadsMs"); // one frame each, in order
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("kbps");       // expected estimate, within 10 %
    QTest::addColumn<int>("recentKbps"); // likewise

    // 20 kB in 20 ms: 8 Mbit/s.
    QTest::newRow("steady") << QVector<int>(9, 20) << 20000 << 8000 << 8000;
    // Jitter spreads the pongs either way; the median holds.
    QTest::newRow("jittery") << QVector<int>{10, 30, 20, 35, 20, 5, 20, 25, 20} << 20000 << 8000 << 8000;
    // A link that narrows shows in the last frame before the median moves.
    QTest::newRow("narrows") << QVector<int>{20, 20, 20, 20, 20, 20, 20, 20, 80} << 20000 << 8000 << 2000;
    // Frames too small to time tell nothing.
    QTest::newRow("small frames") << QVector<int>(9, 0) << 500 << 0 << 0;
}

void TestRateController::linkCapacity()
{
    QFETCH(QVector<int>, spreadsMs);
    QFETCH(int, frameBytes);
    QFETCH(int, kbps);
    QFETCH(int, recentKbps);
    LinkCapacity capacity;
    for (int ms : spreadsMs)
        capacity.addFrame(frameBytes, qint64(ms) * 1000);
    QVERIFY2(qAbs(capacity.kbps() - kbps) <= kbps / 10, qPrintable(QString::number(capacity.kbps())));
    QVERIFY2(qAbs(capacity.recentKbps() - recentKbps) <= recentKbps / 10,
             qPrintable(QString::number(capacity.recentKbps())));
    if (kbps > 0)
        QCOMPARE(qRound(capacity.crossingMs(frameBytes)), qRound(frameBytes * 8.0 / capacity.kbps()));
}

QTEST_APPLESS_MAIN(TestRateController)
#include "tst_ratecontroller.moc"
