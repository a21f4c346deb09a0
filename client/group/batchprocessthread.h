#pragma once

#include "group/batchtask.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

class SubController;

// The one worker thread of a group window. The tile page queues every mirrored input here; the
// worker takes the tasks in order and hands each to every tile before it takes the next, so every
// device receives the same press, moves and release in the same order. The tile calls are plain
// calls on this thread into the tiles' input slots (SubController documents what they touch).
//
// Lock order: this worker's mutex first, then, inside the tile calls, each stream controller's
// own lock. The GUI thread never takes this mutex while it holds a stream controller's lock.
//
// Owned by the tile page, which destroys it (and so ends and joins the thread) before any tile is
// destroyed; a tile removed earlier leaves the worker's list under the mutex before its deletion is
// even requested. enqueue, setControllers and dropController run on the GUI thread.
class BatchProcessThread : public QThread
{
    Q_OBJECT

public:
    // Longest idle sleep; a task queued meanwhile wakes the worker at once.
    static constexpr int kIdleWaitMs = 100;

    explicit BatchProcessThread(QObject* parent = nullptr);
    // Stops and joins the thread; tasks still queued are dropped.
    ~BatchProcessThread() override;

    void enqueue(const BatchTask& task);
    // Replaces the worker's own copy of the tile list.
    void setControllers(const QList<QPointer<SubController>>& controllers);
    // Takes `tile` out of the worker's list, then schedules its deletion on the GUI thread.
    void dropController(SubController* tile);
    // Tasks not yet taken (for tests and diagnostics).
    int pendingTasks();

protected:
    void run() override;

private:
    static void dispatch(SubController* tile, const BatchTask& task);

    bool m_stop = false;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QQueue<BatchTask> m_tasks;
    QList<QPointer<SubController>> m_controllers;
};
