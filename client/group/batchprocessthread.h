#pragma once

#include "group/batchtask.h"
#include "session/workerthread.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QQueue>

class DeviceSession;
class SubController;

// The one worker thread of a group window. The tile page queues every mirrored input here; the
// worker takes the tasks in order and hands each to every tile's DeviceSession before it takes the
// next, so every device receives the same press, moves and release in the same order. The worker
// calls only the sessions' mirrored-input entry points, never a widget.
//
// A WorkerThread: the page starts it (start()) after setControllers(); a task queued while the
// worker is idle posts one run over the queue to it, which hands out every task queued until the
// queue is empty and then reports idle. Nothing runs while nothing is queued.
//
// Two locks: the queue's, held only to add or take a task (so an enqueue on the GUI thread never
// waits for a backlog), and the sessions', held while one task is handed out and while the list
// changes. Lock order: the sessions' lock, then inside the calls each stream controller's own
// lock; the GUI thread never takes the sessions' lock while it holds a stream controller's lock.
//
// Owned by the tile page, which destroys it (and so ends and joins the thread) before any tile is
// destroyed; a tile removed earlier leaves the worker's list under the sessions' lock before its
// deletion is even requested. enqueue, setControllers and dropController run on the GUI thread.
class BatchProcessThread : public WorkerThread
{
    Q_OBJECT

public:
    explicit BatchProcessThread(QObject* parent = nullptr);
    // Stops and joins the thread; tasks still queued are dropped.
    ~BatchProcessThread() override;

    void enqueue(const BatchTask& task);
    // Replaces the worker's own list with the sessions of these tiles.
    void setControllers(const QList<QPointer<SubController>>& controllers);
    // Takes `tile`'s session out of the worker's list, then schedules the tile's deletion on the
    // GUI thread.
    void dropController(SubController* tile);
    // Tasks not yet taken (for tests and diagnostics).
    int pendingTasks();
    // How often the worker found nothing queued and went to wait (its start, and after each run of
    // tasks), for tests and diagnostics: once it has grown, every task queued before was handed out.
    int idleTurns();

signals:
    // The worker found nothing queued and goes to wait (idleTurns() has grown); worker thread.
    void idle();

private:
    // Worker thread: hands out the queued tasks until none is left (or the worker stops).
    void runQueue();
    // Any thread, under m_queueMutex: posts runQueue to the worker unless one is posted already.
    void postRun();
    static void dispatch(DeviceSession* session, const BatchTask& task);

    QObject* m_context = nullptr; // lives on the thread; runQueue is posted to it
    bool m_stop = false;          // under m_queueMutex
    bool m_runPosted = false;     // under m_queueMutex
    int m_idleTurns = 0;          // under m_queueMutex
    QMutex m_queueMutex;
    QQueue<BatchTask> m_tasks; // under m_queueMutex
    QMutex m_sessionsMutex;
    QList<DeviceSession*> m_sessions; // under m_sessionsMutex
};
