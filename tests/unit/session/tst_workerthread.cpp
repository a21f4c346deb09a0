/*
 * Runs a plain QObject as the adopted worker of a WorkerThread and watches from outside what
 * becomes of the calls queued to it. Each test adopts the worker first and then starts the thread,
 * or in one row leaves it unstarted. What happens on the other thread comes back through a mutex,
 * atomics or a directly connected destroyed signal, so the checks depend on the thread's real
 * event loop and its real end.
 */
#include "session/workerthread.h"

#include <QPointer>
#include <QtTest>

#include <atomic>
#include <memory>

class TestWorkerThread : public QObject
{
    Q_OBJECT

private slots:
    void postedCallsRunInOrderOnTheThread();
    void stopLetsTheRunningCallEndAndDropsTheRest();
    void workerGoesWithItsThread_data();
    void workerGoesWithItsThread();
};

void TestWorkerThread::postedCallsRunInOrderOnTheThread()
{
    WorkerThread thread(QStringLiteral("test worker"));
    auto* worker = new QObject;
    thread.adopt(worker);
    QMutex mutex;
    QList<int> order;      // under mutex
    QList<QThread*> ranOn; // under mutex
    const auto ran = [&] {
        QMutexLocker lock(&mutex);
        return order.size();
    };
    // Queued before start(), so the three calls wait as events until the thread's event loop runs.
    for (int i = 0; i < 3; ++i) {
        QMetaObject::invokeMethod(
            worker,
            [&, i] {
                QMutexLocker lock(&mutex);
                order.append(i);
                ranOn.append(QThread::currentThread());
            },
            Qt::QueuedConnection);
    }
    thread.start();
    QTRY_COMPARE(ran(), 3);
    // Read without the mutex: ran() has seen all three entries under it, and no call is left that
    // could write.
    QCOMPARE(order, (QList<int>{0, 1, 2}));
    QCOMPARE(ranOn, (QList<QThread*>{&thread, &thread, &thread}));
}

// stop() returns while a call is still running on the thread; that call ends, the ones posted
// after the stop never run.
void TestWorkerThread::stopLetsTheRunningCallEndAndDropsTheRest()
{
    WorkerThread thread(QStringLiteral("test worker"));
    auto* worker = new QObject;
    thread.adopt(worker);
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> laterRan{false};
    QMetaObject::invokeMethod(
        worker,
        [&] {
            entered = true;
            while (!open) {
                QThread::yieldCurrentThread();
            }
            firstEnded = true;
        },
        Qt::QueuedConnection);
    thread.start();
    // stop() must meet a call that has already begun, not one still queued.
    QTRY_VERIFY(entered);
    thread.stop();
    QMetaObject::invokeMethod(
        worker, [&] { laterRan = true; }, Qt::QueuedConnection);
    // The first call still spins on open, which is set only below; a stop() that waited for it
    // would hang here.
    QVERIFY(thread.isRunning());
    open = true;
    QVERIFY(thread.wait(10000));
    QVERIFY(firstEnded);
    QVERIFY(!laterRan);
}

void TestWorkerThread::workerGoesWithItsThread_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("started") << true;
    QTest::newRow("never started") << false;
}

// The adopted worker is deleted when its thread ends (on that thread), or with the thread object
// when the thread never ran.
void TestWorkerThread::workerGoesWithItsThread()
{
    QFETCH(bool, started);
    auto thread = std::make_unique<WorkerThread>(QStringLiteral("test worker"));
    QPointer<QObject> worker = new QObject;
    QThread* deletedOn = nullptr;
    // Direct, so the lambda runs on whichever thread destroys the worker and records that one.
    connect(
        worker, &QObject::destroyed, worker, [&deletedOn] { deletedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    thread->adopt(worker);
    QThread* expected = started ? thread.get() : QThread::currentThread();
    if (started) {
        thread->start();
    }
    thread.reset();
    QVERIFY(worker.isNull());
    QCOMPARE(deletedOn, expected);
}

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
