/*
 * Input enters on the GUI thread through SubControlPage, waits as tasks in the queue of its
 * BatchProcessThread, and is passed by that worker to each tile, whose data source records it
 * instead of contacting a device. Because delivery happens on another thread, the tests poll with
 * a time limit before they look at a recording. The source factory has to be set before
 * setControlledDevices(), which creates the sources. Besides delivery and order, the tests cover
 * removing a tile and destroying the page while the worker is idle or busy.
 */
#include "../session/recordingdatasource.h"

#include "group/batchprocessthread.h"
#include "group/subcontroller.h"
#include "group/subcontrolpage.h"
#include "session/streamcontroller.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// The id is worked into the other fields: "100002" gives the alias "Phone 100002" and the pad code
// "PAD100002". The size is a parameter because relative positions are scaled by it.
StreamingData device(const QString& serviceId, int width = 720, int height = 1280)
{
    StreamingData data;
    data.serviceId = serviceId;
    data.aliasName = QStringLiteral("Phone ") + serviceId;
    data.controlIp = QStringLiteral("127.0.0.1");
    data.controlPort = 9;
    data.sessionId = QStringLiteral("session");
    data.padCode = QStringLiteral("PAD") + serviceId;
    data.screenWidth = width;
    data.screenHeight = height;
    return data;
}

// Hands out recording sources and remembers each, in creation order.
struct SourceLog
{
    // Sharing ownership keeps a recording readable after its tile or the whole page is gone. The
    // index matches the position in the device list.
    QList<std::shared_ptr<RecordingDataSource>> sources;
    StreamController::DataSourceFactory factory()
    {
        // The closure points back at this log, so the log must outlive the page that holds the
        // factory. The tests declare it first for that reason.
        return [this](int playerId, SWDataSourceListener* listener) {
            auto source = std::make_shared<RecordingDataSource>(playerId, listener);
            sources.append(source);
            return source;
        };
    }
};

// A device whose first touch is held up until open() (or five seconds): the worker stays in that
// task meanwhile.
class GatedSource : public RecordingDataSource
{
public:
    using RecordingDataSource::RecordingDataSource;

    int sendTouchEvent(int action, int count, const int* x, const int* y, const float* pressure) override
    {
        {
            std::unique_lock<std::mutex> lock(m_gateMutex);
            // Only the first touch waits; later ones pass straight through.
            if (!m_passed) {
                m_entered = true;
                // The wait gives up the mutex while it sleeps, so entered() and open() can run
                // meanwhile. Testing m_open covers an open() that came before the touch as well as
                // a spurious wake-up. After five seconds the touch goes on regardless, so a failed
                // test still ends.
                m_gate.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
                m_passed = true;
            }
        }
        return RecordingDataSource::sendTouchEvent(action, count, x, y, pressure);
    }
    bool entered()
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        return m_entered;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_gateMutex);
            m_open = true;
        }
        // Called after the lock is released, so the woken worker can take the mutex at once.
        m_gate.notify_all();
    }

private:
    // Guards the three flags below, which the worker and the GUI thread both use.
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_entered = false;
    bool m_open = false;
    bool m_passed = false;
};

// Positions are fractions of the screen, not pixels: (0.5, 0.25) becomes (360, 320) on a 720 by
// 1280 device.
BatchTask touch(int action, float x, float y)
{
    BatchTask task;
    task.type = BatchTask::Touch;
    task.code = action;
    task.points = {QPointF(x, y)};
    return task;
}

} // namespace

class TestBatchWorker : public QObject
{
    Q_OBJECT

private slots:
    void gestureReachesEveryTileInOrder();
    void keysAndTextReachEveryTile_data();
    void keysAndTextReachEveryTile();
    void taskQueuedWhileATileIsRemovedReachesTheOthers();
    void emptyTileListDropsTasks();
    void pageDestroyedWhileWorkerSleepsEndsIt();
    void pageDestroyedWhileWorkerIsBusyEndsIt();
    void enqueueDoesNotWaitForABusyWorker();
    void mirroredPointerListReachesEveryTileWhole();
};

// A press, two moves and a release reach each tile in that order, each at the same relative place
// of that device's own screen, the release as (-1, -1).
void TestBatchWorker::gestureReachesEveryTileInOrder()
{
    SourceLog log;
    SubControlPage page;
    page.setDataSourceFactory(log.factory());
    // Three sizes show that scaling is done per device: x = 0.5 must arrive as 360, 540 and 180.
    page.setControlledDevices({device("100002"), device("100003", 1080, 1920), device("100004", 360, 640)});
    QCOMPARE(log.sources.size(), 3);

    page.onSubControlTouchEvent(0, 0.5f, 0.25f);
    page.onSubControlTouchEvent(2, 0.6f, 0.3f);
    page.onSubControlTouchEvent(2, 0.7f, 0.35f);
    page.onSubControlTouchEvent(1, 0.7f, 0.35f);

    const QList<QSize> screens{{720, 1280}, {1080, 1920}, {360, 640}};
    for (int i = 0; i < 3; ++i) {
        const auto& source = log.sources.at(i);
        // Tiles are served on the worker's thread, so the count is awaited before the entries are
        // read.
        QTRY_COMPARE_WITH_TIMEOUT(source->touches().size(), 4, 10000);
        const QVector<RecordingDataSource::Touch> touches = source->touches();
        const QSize screen = screens.at(i);
        QCOMPARE(touches.at(0).action, 0);
        QCOMPARE(touches.at(0).xs, QVector<int>{int(float(screen.width()) * 0.5f)});
        QCOMPARE(touches.at(0).ys, QVector<int>{int(float(screen.height()) * 0.25f)});
        QCOMPARE(touches.at(1).action, 2);
        QCOMPARE(touches.at(1).xs, QVector<int>{int(float(screen.width()) * 0.6f)});
        QCOMPARE(touches.at(2).action, 2);
        // The expected value uses the same float product and truncation. 1280 * 0.35f rounds to
        // exactly 448 in float, while in double it stays just below and would truncate to 447.
        QCOMPARE(touches.at(2).ys, QVector<int>{int(float(screen.height()) * 0.35f)});
        QCOMPARE(touches.at(3).action, 1);
        QCOMPARE(touches.at(3).xs, QVector<int>{-1});
        QCOMPARE(touches.at(3).ys, QVector<int>{-1});
    }
}

void TestBatchWorker::keysAndTextReachEveryTile_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("keyAction");
    QTest::addColumn<int>("code");
    // The columns are the page method to call, the action expected at the source and the code. The
    // text row has -1 twice because it is checked through texts() instead.
    QTest::newRow("function button") << 0 << 3 << 172;
    QTest::newRow("key press") << 1 << 1 << 30;
    QTest::newRow("key release") << 2 << 2 << 30;
    QTest::newRow("text") << 3 << -1 << -1;
}

void TestBatchWorker::keysAndTextReachEveryTile()
{
    QFETCH(int, slot);
    QFETCH(int, keyAction);
    QFETCH(int, code);
    SourceLog log;
    SubControlPage page;
    page.setDataSourceFactory(log.factory());
    page.setControlledDevices({device("100002"), device("100003")});
    switch (slot) {
    case 0:
        page.onFunctionBtnClicked(code);
        break;
    case 1:
        page.onKeyPressEvent(code);
        break;
    case 2:
        page.onKeyReleaseEvent(code);
        break;
    default:
        page.onInputEvent(QStringLiteral("héllo"));
        break;
    }
    for (const auto& source : log.sources) {
        if (slot == 3) {
            QTRY_COMPARE_WITH_TIMEOUT(source->texts().size(), 1, 10000);
            // The accented letter takes two bytes in UTF-8, so a wrong encoding on the way would
            // show. Reading through constData() stops at the first zero byte, so a terminator
            // stored with the text does not matter.
            QCOMPARE(QString::fromUtf8(source->texts().first().constData()), QStringLiteral("héllo"));
            QVERIFY(source->keys().isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(source->keys().size(), 1, 10000);
            QCOMPARE(source->keys().first().action, keyAction);
            QCOMPARE(source->keys().first().code, code);
        }
    }
}

// The worker is busy with a long queue while the user removes a tile: every task taken after the
// removal reaches the remaining tiles only, and the removed tile is deleted without a crash.
void TestBatchWorker::taskQueuedWhileATileIsRemovedReachesTheOthers()
{
    SourceLog log;
    SubControlPage page;
    page.setDataSourceFactory(log.factory());
    page.setControlledDevices({device("100002"), device("100003"), device("100004")});
    // Clears itself when the tile is deleted, which the last check relies on.
    QPointer<SubController> removed = page.controllerAt(1);
    QSignalSpy removedIds(&page, &SubControlPage::removeController);

    // Enough moves that the queue is likely to be still in progress when the tile is removed.
    constexpr int kMoves = 2000;
    for (int i = 0; i < kMoves; ++i) {
        page.onSubControlTouchEvent(2, 0.5f, 0.5f);
    }
    // Called by name within one thread, so it runs at once and its effects can be checked on the
    // following lines.
    QMetaObject::invokeMethod(removed, "removeController", Q_ARG(bool, true));
    // Queued after the removal, this release is the end marker: once a remaining tile has it, all
    // 2000 moves before it have been delivered, 2001 touches in total.
    page.onSubControlTouchEvent(1, 0.5f, 0.5f);
    QCOMPARE(removedIds.count(), 1);
    QCOMPARE(removedIds.first().first().toString(), QStringLiteral("100003"));
    QCOMPARE(page.tileCount(), 2);

    QTRY_VERIFY_WITH_TIMEOUT(
        !log.sources.at(0)->touches().isEmpty() && log.sources.at(0)->touches().last().action == 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !log.sources.at(2)->touches().isEmpty() && log.sources.at(2)->touches().last().action == 1, 20000);
    QCOMPARE(log.sources.at(0)->touches().size(), kMoves + 1);
    QCOMPARE(log.sources.at(2)->touches().size(), kMoves + 1);
    const QVector<RecordingDataSource::Touch> gone = log.sources.at(1)->touches();
    // How far the worker had got is a matter of timing, so any count from 0 to 2000 is right. The
    // release must not be among them.
    QVERIFY(gone.size() <= kMoves);
    QVERIFY(gone.isEmpty() || gone.last().action == 2);
    QTRY_VERIFY_WITH_TIMEOUT(removed.isNull(), 10000);
}

void TestBatchWorker::emptyTileListDropsTasks()
{
    BatchProcessThread worker;
    worker.start();
    worker.enqueue(touch(0, 0.5f, 0.5f));
    worker.enqueue(touch(1, 0.5f, 0.5f));
    // With no tiles to serve, tasks must still be taken off the queue rather than pile up.
    QTRY_COMPARE_WITH_TIMEOUT(worker.pendingTasks(), 0, 10000);
}

void TestBatchWorker::pageDestroyedWhileWorkerSleepsEndsIt()
{
    SourceLog log;
    auto page = std::make_unique<SubControlPage>();
    page->setDataSourceFactory(log.factory());
    page->setControlledDevices({device("100002"), device("100003")});
    QPointer<BatchProcessThread> worker = page->worker();
    QVERIFY(worker->isRunning());
    // Its idle turn: the worker has nothing to do and waits.
    QTRY_VERIFY_WITH_TIMEOUT(worker->idleTurns() > 0, 10000);
    page.reset();
    // No event loop runs between the reset and this check, so the worker must be deleted within
    // the page's destructor and not later.
    QVERIFY(worker.isNull());
}

// Destroying the page while tasks are still being fanned out joins the worker before the tiles go;
// under the address sanitizer a call into a destroyed tile would be reported here.
void TestBatchWorker::pageDestroyedWhileWorkerIsBusyEndsIt()
{
    SourceLog log;
    auto page = std::make_unique<SubControlPage>();
    page->setDataSourceFactory(log.factory());
    QList<StreamingData> records;
    for (int i = 0; i < 20; ++i) {
        records.append(device(QString::number(100002 + i)));
    }
    page->setControlledDevices(records);
    for (int i = 0; i < 5000; ++i) {
        page->onSubControlTouchEvent(2, 0.25f, 0.75f);
    }
    // Once the last of the 20 tiles has a touch, the worker has completed at least one round and
    // is well into the queue.
    QTRY_VERIFY_WITH_TIMEOUT(!log.sources.last()->touches().isEmpty(), 10000);
    page.reset();
    // Each task goes to the tiles in order, so wherever the worker stopped, the first tile cannot
    // have fewer touches than the last.
    QVERIFY(log.sources.first()->touches().size() >= log.sources.last()->touches().size());
}

// While the worker is held inside one task, the GUI thread still queues the next ones, which wait
// their turn; they reach the device in order once the first is through.
void TestBatchWorker::enqueueDoesNotWaitForABusyWorker()
{
    std::shared_ptr<GatedSource> source;
    SubControlPage page;
    // With a single device the factory runs once, and the captured variable keeps that source
    // within reach of the test.
    page.setDataSourceFactory([&source](int playerId, SWDataSourceListener* listener) {
        source = std::make_shared<GatedSource>(playerId, listener);
        return source;
    });
    page.setControlledDevices({device("100002")});
    QVERIFY(source);
    page.onSubControlTouchEvent(0, 0.5f, 0.5f);
    // The worker must have taken the first task before the others are counted; otherwise the press
    // might still be in the queue and make three.
    QTRY_VERIFY_WITH_TIMEOUT(source->entered(), 10000);
    page.onSubControlTouchEvent(2, 0.6f, 0.5f);
    page.onSubControlTouchEvent(1, 0.6f, 0.5f);
    // The task being carried out no longer counts as pending, which leaves the move and the
    // release.
    QCOMPARE(page.worker()->pendingTasks(), 2);
    source->open();
    QTRY_COMPARE_WITH_TIMEOUT(source->touches().size(), 3, 10000);
    QCOMPARE(source->touches().at(2).action, 1);
}

// A mirrored touch is the whole pointer list (two fingers here): every tile gets both, in its own
// screen's pixels, until the release lifts them together.
void TestBatchWorker::mirroredPointerListReachesEveryTileWhole()
{
    SourceLog log;
    SubControlPage page;
    page.setDataSourceFactory(log.factory());
    page.setControlledDevices({device("100002"), device("100003", 1080, 1920)});
    BatchTask press = touch(0, 0.25f, 0.5f);
    press.points.append(QPointF(0.75f, 0.5f));
    BatchTask release = press;
    release.code = 1;
    // Given to the worker directly, since the page's touch slot takes a single point.
    page.worker()->enqueue(press);
    page.worker()->enqueue(release);
    const QList<QSize> screens{{720, 1280}, {1080, 1920}};
    for (int i = 0; i < 2; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(log.sources.at(i)->touches().size(), 2, 10000);
        const QVector<RecordingDataSource::Touch> touches = log.sources.at(i)->touches();
        const QSize screen = screens.at(i);
        // On the 720 wide screen the fingers land at 180 and 540, on the 1080 wide one at 270 and
        // 810.
        QCOMPARE(touches.at(0).xs,
                 (QVector<int>{int(float(screen.width()) * 0.25f), int(float(screen.width()) * 0.75f)}));
        QCOMPARE(touches.at(0).ys, (QVector<int>{screen.height() / 2, screen.height() / 2}));
        QCOMPARE(touches.at(1).action, 1);
        // The release was queued with two points but arrives as a single -1, which stands for both
        // fingers.
        QCOMPARE(touches.at(1).xs, QVector<int>{-1});
    }
}

QTEST_MAIN(TestBatchWorker)
#include "tst_batchworker.moc"
